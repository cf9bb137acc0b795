#pragma once
// The free-spinner gift popup: a darkening backdrop, a panel that slides in, and buttons that
// grow in one after another.
#include <vector>

#include "platform/GameObject.h"
#include "platform/Render.h"
#include "platform/UI.h"

class BonusSpinnerPop : public Behaviour<BonusSpinnerPop> {
public:
    static inline BonusSpinnerPop* Instance = nullptr;

    Ref<GameObject> spinner2, spinner3;  // the pictures of the spinner being given
    Ref<GameObject> blackBG;             // carries an image; faded in behind the panel
    Ref<GameObject> popup;
    std::vector<Ref<HitArea>> Buttons;   // grown in, in this order
    Ref<Text> shareTxt;
    Ref<GameObject> coinImgInShare;

    void onLoad() override;
    void onDestroyed() override;

    void open();
    void ChangeAlpha(float value);  // the backdrop's value tween, at each update
    void showButtons();             // the end of the panel's slide-in
    void close();
    void okClick();
    bool onBack() override;  // back is OK
    void shareClick();
};
