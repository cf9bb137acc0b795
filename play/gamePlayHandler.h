#pragma once
// The game scene's controller: resets each throw, owns the HUD, awards the coins of a throw with
// flying coins, schedules the popups between throws, runs the tutorial hand, the 3D inspect mode
// and the background chooser.
#include <vector>

#include "platform/GameObject.h"
#include "platform/Ref.h"
#include "platform/Render.h"
#include "platform/Routine.h"
#include "platform/Types.h"

class gamePlayHandler : public Behaviour<gamePlayHandler> {
public:
    Ref<Text> coinsTxt;
    Ref<Text> totalSpinsTxt;
    Ref<Text> spinsTxt;
    Ref<Text> speedTxt;
    Ref<Text> spinUsesTxt;
    Ref<GameObject> playAreaObj;
    static inline gamePlayHandler* Instance = nullptr;
    static inline int resultPageDisplayCount = 0;
    std::vector<int> spinnerPrices;  // entry k-1: price of spinner number k
    Ref<GameObject> upgradeSpinnerBtn;
    Ref<GameObject> btn3D;
    Ref<GameObject> btnBG;
    Ref<GameObject> btn3DClose;
    Ref<GameObject> coinImg;
    Ref<GameObject> coinEffectObj;  // template of one flying coin (carries coinsAnim)
    Ref<GameObject> canvasObj;
    Ref<GameObject> speedMeterArrowStick;
    Ref<GameObject> speedMeterFillerImg;
    int bonusCoins = 0;
    Ref<GameObject> playAreaBtns;
    std::vector<Ref<GameObject>> bgs;
    std::vector<Vec3> bgTrans;
    std::vector<Ref<GameObject>> backGroundImgs;
    Ref<GameObject> HandImg;
    Ref<Text> help3DText;
    Ref<Text> swipeHintTxt;  // "Swipe to spin": shown with the swipe hint (not with the 3D one)
    // Where the hand's hints play, in its parent's space (scene data, so they sit clear of the
    // scene's labels): the swipe passes at this height between x = -150 and 150; the pointing
    // hints rest on the 3D button and on the 3D close button, each coming from a little below.
    float helpSwipeY = -400;
    Vec3 help3DButtonRest{-260, 320, 0};
    Vec3 help3DCloseRest{285, 550, 0};
    static inline int popType = 0;
    static inline int lastTimeUpgadeDisplayLevel = 0;
    bool isOpenBgs = false;

    void onLoad() override;
    void onFirstFrame() override;
    void onDestroyed() override;
    // Back closes the background chooser or 3D mode, else leaves for the menu.
    bool onBack() override;

    void resetGamePlay();
    void displayCoins();
    void makePopOpenFalse();
    Routine showCoinAnimation(int spinsCount);

    // Between-throw popups.
    void checkToOpenPopups();
    bool checkToOpenUpgradePop();
    bool isAllSpinnersUnlocked();

    // Tutorial hand.
    void hideHelp();

    // 3D mode, HUD buttons and the background chooser.
    void button3DBtnDown();
    void button3DBtnUp();
    void button3DClick();
    void makeCam3DDisable();
    void buttonBGBtnDown();
    void buttonBGBtnUp();
    void BGBtnClick(int index);
    void buttonUpgradeBtnDown();
    void buttonUpgradeUp();

private:
    void startSpinning();
    void setPopupOpenFalse();
    void showHelp1();
    void showHelp2();
    void showHelp3();
    void showHelp4();
    void showBackground(int index);
    void payWaitingCoins(const char* when);  // `when` ends its log line: "at quit", ...
    void keepThrowInFlight();

    // The collected coins not yet landed were paid (at the quit or on leaving the game); a flight
    // still under way adds nothing more.
    bool paidWaiting_ = false;
    bool keptThrow_ = false;  // the throw ended early has been kept; the scene is going
};
