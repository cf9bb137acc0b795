/*
 * Opens, closes and serves the spinner shop. open() shows the page and its list, raises the shared
 * popup flag, hides the play area and replays the entrance; close() hides page and list, reports
 * to gamePlayHandler and brings the play area back. The balance and video bonus are not kept here
 * but read from StoreManager whenever a label is filled, so code that changes them must refill the
 * labels too. Entrances rely on the resting positions recorded in onLoad().
 */
#include "screens/upgradePage.h"

#include <algorithm>
#include <cmath>

#include "ads/AdManager.h"
#include "audio/AudioClipManager.h"
#include "platform/Engine.h"
#include "platform/Format.h"
#include "platform/Log.h"
#include "platform/Store.h"
#include "platform/Tween.h"
#include "play/gamePlayHandler.h"
#include "screens/Sharing.h"
#include "screens/upgradePopScrollViewPage.h"
#include "spinner/spinCheck.h"
#include "store/StoreManager.h"

static StaticReset resetUpgradePage([] { upgradePage::Instance = nullptr; });

namespace {

void play(InGameSounds id) {
    if (auto* sounds = AudioClipManager::Instance()) sounds->Play(id, 1);
}

void setText(const Ref<Text>& label, const std::string& text) {
    if (label) label->setText(text);
}

// An unset object yields zero, which is harmless because putAt() skips unset objects as well.
Vec3 localPositionOf(const Ref<GameObject>& o) {
    return o ? o->transform().localPosition() : Vec3{0, 0, 0};
}

void putAt(const Ref<GameObject>& o, const Vec3& p) {
    if (o) o->transform().setLocalPosition(p);
}

void stopTweens(const Ref<GameObject>& o) {
    if (o) tween::stopAll(*o);
}

// The drop ends at the object's position at the time of the call, so putAt() has to come first.
// The delay is what staggers several drops.
void dropFromAbove(const Ref<GameObject>& o, float delay) {
    if (o)
        tween::moveFrom(*o, {.y = 1000, .time = 0.4f, .delay = delay, .ease = Ease::Spring,
                             .space = Space::Local});
}

}  // namespace

void upgradePage::onLoad() {
    Instance = this;
    gameObject().hide();
    // Read before the first entrance can displace the parts; open() relies on these values at each
    // opening.
    coinsObjTrans = localPositionOf(coinsObj);
    backBtnTrans = localPositionOf(backBtn);
    videoBtnTrans = localPositionOf(videoBtn);
    unlockAllSpinnersBtnTrans = localPositionOf(unlockAllSpinnersBtn);
}

void upgradePage::onDestroyed() {
    if (Instance == this) Instance = nullptr;
}

void upgradePage::open() {
    gameObject().show();
    if (upgradePopScrollViewPage::Instance) upgradePopScrollViewPage::Instance->open();
    spinCheck::isOpenAnyPopUp = true;
    gamePlayHandler* controller = gamePlayHandler::Instance;
    if (controller && controller->playAreaObj) controller->playAreaObj->hide();

    // The page drops in from the left.
    tween::stopAll(gameObject());
    transform().setLocalPosition({0, 0, 0});
    tween::moveFrom(gameObject(),
                    {.x = -1500, .time = 0.5f, .ease = Ease::InBounce, .space = Space::Local});

    // Reopening may interrupt an entrance. Tweens are stopped first, then the parts put back, then
    // new drops started; in another order a part could settle halfway or be pulled away again.
    stopTweens(coinsObj);
    stopTweens(backBtn);
    stopTweens(videoBtn);
    stopTweens(unlockAllSpinnersBtn);
    stopTweens(videoInSideBtn);
    putAt(coinsObj, coinsObjTrans);
    putAt(backBtn, backBtnTrans);
    putAt(videoBtn, videoBtnTrans);
    putAt(unlockAllSpinnersBtn, unlockAllSpinnersBtnTrans);
    // The rocking loops without end, so stopping it can leave the element tilted; the next rocking
    // must start from upright.
    if (videoInSideBtn) videoInSideBtn->transform().setLocalEulerAngles({0, 0, 0});

    // Back, coins and video come down from above one after another.
    dropFromAbove(backBtn, 0.5f);
    dropFromAbove(coinsObj, 0.6f);
    dropFromAbove(videoBtn, 0.7f);

    if (controller) {
        Log::info("is unlock all spinners=" + toText(controller->isAllSpinnersUnlocked()));
        // With every spinner owned the button has nothing to offer and is hidden. Otherwise it
        // rises from below at 0.8 s, after the three parts that come from above.
        if (controller->isAllSpinnersUnlocked()) {
            if (unlockAllSpinnersBtn) unlockAllSpinnersBtn->hide();
        } else if (unlockAllSpinnersBtn) {
            tween::moveFrom(*unlockAllSpinnersBtn, {.y = -1000, .time = 0.4f, .delay = 0.8f,
                                                    .ease = Ease::Spring, .space = Space::Local});
        }
    }

    // The video button's inner element rocks for half a second after every 3 s of rest.
    if (videoInSideBtn)
        tween::punchRotation(*videoInSideBtn, {.z = 30, .time = 0.5f, .delay = 3, .ease = Ease::Linear,
                                               .loop = Loop::Loop, .space = Space::Local});

    setText(coinsTxt, toText(StoreManager::GetCoins()));
    showVideoCoins();
}

void upgradePage::close() {
    Log::info("-------- upgrade close");
    play(InGameSounds::RestBtn);
    gameObject().hide();
    if (upgradePopScrollViewPage::Instance) upgradePopScrollViewPage::Instance->close();
    if (gamePlayHandler* controller = gamePlayHandler::Instance) {
        controller->makePopOpenFalse();
        if (controller->playAreaObj) controller->playAreaObj->show();
    }
}

void upgradePage::watchVideoClick() {
    // The bonus is paid before the advert is asked for.
    play(InGameSounds::MoneyCoinBtn);
    Log::info("watched Video reward here..." + toText(1000));
    float v = StoreManager::GetVideoCoins();
    StoreManager::AddCoins(int(v));
    if (gamePlayHandler::Instance) gamePlayHandler::Instance->displayCoins();
    // The balance is read again after the payment, since the label does not follow the store by
    // itself.
    setText(coinsTxt, toText(StoreManager::GetCoins()));
    float w = v + 100;
    Log::info("videoCOins=" + toText(w));
    // The payment used v, the bonus before the step. From 1400 the player gets 1400 and 1500 is
    // stored; from 1500 the sum of 1600 is clamped back to 1500. showVideoCoins() follows so that
    // the button names the next bonus.
    Prefs::setFloat(StoreManager::Video_Coins, std::clamp(w, 1000.0f, 1500.0f));
    showVideoCoins();
    if (auto* ads = AdManager::Instance()) ads->ShowRewarded();
}

bool upgradePage::onBack() {
    close();  // what the back button does
    return true;
}

// Looks for the lowest-numbered spinner not yet owned, scrolls to it and tells its price; nothing
// is bought here. When all are owned the loop runs out and only the click is heard.
void upgradePage::unlockAllSpinsClick() {
    play(InGameSounds::RestBtn);
    gamePlayHandler* controller = gamePlayHandler::Instance;
    if (!controller) return;
    const std::vector<int>& prices = controller->spinnerPrices;
    // k is the 1-based spinner number used in the save keys, while prices count from 0, so spinner
    // 2 costs prices[1]. The search starts at 2 because the shop entries treat spinner 1 as owned
    // without a key.
    for (int k = 2; k <= int(prices.size()); ++k) {
        if (Prefs::getString("s" + toText(k), "false") == "true") continue;
        // Entry k starts k - 1 heights down: with a height of 200, spinner 4 is at 600. The cap
        // keeps the last entries from scrolling past the end of the list.
        if (ScrollView* list = spinnerList.get())
            list->scrollTo(std::min(float(k - 1) * list->entryHeight, list->maxScroll()));
        int price = prices[std::size_t(k - 1)], coins = StoreManager::GetCoins();
        // With a price of 500 and 300 coins the notice asks for 200 more; having exactly 500 is
        // enough to buy.
        showShortNotice("NEXT: SPINNER No. " + toText(k),
                     coins >= price ? "It costs " + toText(price) + " coins: you can buy it now."
                                    : "It costs " + toText(price) + " coins, " +
                                          toText(price - coins) + " more than you have.",
                     notice, 2.5f);
        return;
    }
}

void upgradePage::showVideoCoins() {
    float v = StoreManager::GetVideoCoins();
    // The ".0" is added only for exactly 1000, which would otherwise read "1 k"; 1200 gives "1.2
    // k".
    setText(videoEarnCoinsTxt, toText(v / 1000) + (v == 1000 ? ".0 k" : " k"));
}
