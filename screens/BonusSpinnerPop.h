#pragma once
// The free-spinner gift popup: a darkening backdrop, a panel that slides in, and buttons that
// grow in one after another.
#include <vector>

#include "platform/GameObject.h"
#include "platform/Render.h"
#include "platform/UI.h"
#include "screens/Sharing.h"

class BonusSpinnerPop : public Behaviour<BonusSpinnerPop> {
public:
    static inline BonusSpinnerPop* Instance = nullptr;

    Ref<GameObject> spinner2, spinner3;  // the pictures of the spinner being given
    Ref<GameObject> blackBG;             // carries an image; faded in behind the panel
    Ref<GameObject> popup;
    std::vector<Ref<HitArea>> Buttons;   // grown in, in this order
    Ref<Text> shareTxt;
    Ref<GameObject> coinImgInShare;
    GiftCardMaker shareCard;  // the share button's card of the spinner given (scene data)

    void onLoad() override;
    void onDestroyed() override;

    void open();
    void ChangeAlpha(float value);  // the backdrop's value tween, at each update
    void showButtons();             // the end of the panel's slide-in
    void close();
    void okClick();
    bool onBack() override;  // back is OK
    // The share button: a card of the spinner given goes to the same sharer as the result page's.
    // The first share that goes anywhere pays the 500 coins its label promises, in the same commit
    // that records it in "bonusShared"; later shares pay nothing.
    void shareClick();

private:
    void showShareLabel();  // "Share +       500" with the coin until the bonus is paid, then "Share"
};
