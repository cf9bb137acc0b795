#pragma once
// The spinner shop page: coin balance, back, watch-video and unlock-all buttons over the list of
// shop entries. Opens every fifth result and from the HUD; freezes the spinner while open.
#include "platform/GameObject.h"
#include "platform/Banner.h"
#include "platform/Render.h"
#include "platform/ScrollView.h"

class upgradePage : public Behaviour<upgradePage> {
public:
    static inline upgradePage* Instance = nullptr;

    Ref<Text> coinsTxt;
    Ref<GameObject> coinsObj;
    Ref<GameObject> backBtn;
    Ref<GameObject> videoBtn;
    Ref<GameObject> videoInSideBtn;
    Ref<GameObject> unlockAllSpinnersBtn;
    // Rest local positions, recorded when loaded; each slide-in starts from them again.
    Vec3 coinsObjTrans{0, 0, 0};
    Vec3 backBtnTrans{0, 0, 0};
    Vec3 videoBtnTrans{0, 0, 0};
    Vec3 unlockAllSpinnersBtnTrans{0, 0, 0};
    Ref<Text> videoEarnCoinsTxt;
    // The unlock-all button shows the next spinner to unlock: the list scrolls to its entry and a
    // notice tells its price (scene data).
    Ref<ScrollView> spinnerList;
    BannerStyle notice;

    void onLoad() override;
    void onDestroyed() override;

    void open();
    void close();                // the back button
    bool onBack() override;      // back closes, like the back button
    void watchVideoClick();      // the watch-video button
    void unlockAllSpinsClick();  // the unlock-all button: the next spinner to unlock

private:
    void showVideoCoins();  // "1.0 k" ... "1.5 k" from the stored video bonus
};
