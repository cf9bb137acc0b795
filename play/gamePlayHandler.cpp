/*
 * Runs the play scene around the spinner: it resets each throw, pays out collected coins, decides
 * which popup opens between throws, and drives the tutorial hand, 3D mode and the background
 * chooser. onLoad registers the instance and loads the counters, then onFirstFrame picks the
 * stored spinner and calls resetGamePlay, which ends in either a popup or setPopupOpenFalse. Coins
 * wait in bonusCoins until setPopupOpenFalse hands them to showCoinAnimation, which credits them a
 * second later; payAtQuit settles whatever is still on the way. State shared with the spinner goes
 * through spinCheck, and progress that must survive a restart goes through Prefs.
 */
#include "play/gamePlayHandler.h"

#include <algorithm>
#include <limits>

#include "audio/AudioClipManager.h"
#include "menu/SceneNames.h"
#include "platform/Engine.h"
#include "platform/Format.h"
#include "platform/Log.h"
#include "platform/Store.h"
#include "platform/Tween.h"
#include "screens/BonusSpinnerPop.h"
#include "screens/upgradePage.h"
#include "spinner/SpinnerSlot.h"
#include "spinner/spinCheck.h"
#include "store/SETTINGUTILS.h"
#include "store/StoreManager.h"

// Creating a new handler does not reset static members, so they are put back to their starting
// values here.
static StaticReset resetGamePlayHandler([] {
    gamePlayHandler::Instance = nullptr;
    gamePlayHandler::resultPageDisplayCount = 0;
    gamePlayHandler::popType = 0;
    gamePlayHandler::lastTimeUpgadeDisplayLevel = 0;
});

namespace {
// Scene references may be empty, so these helpers skip a null one and callers need no check of
// their own.
void showObject(const Ref<GameObject>& o) {
    if (o) o->show();
}
void hideObject(const Ref<GameObject>& o) {
    if (o) o->hide();
}
void hideLabelObject(const Ref<Text>& t) {
    if (t) t->gameObject().hide();
}
void playSound(InGameSounds id) {
    if (AudioClipManager* sounds = AudioClipManager::Instance()) sounds->Play(id, 1);
}
}  // namespace

// ---- start-up, reset and the coin award ----------------------------------------------------

void gamePlayHandler::onLoad() {
    Instance = this;
    showObject(playAreaObj);
    bgTrans.clear();
    // An empty reference still gets an entry, so that bgTrans[i] belongs to bgs[i] when
    // buttonBGBtnUp puts the choices back.
    for (auto& b : bgs) bgTrans.push_back(b ? b->transform().localPosition() : Vec3{0, 0, 0});
    resultPageDisplayCount = Prefs::getInt("resultDisplayCount", 0);
    // Loaded from the same key as resultPageDisplayCount, so both are equal after loading and the
    // first resetGamePlay opens no popup, even when the stored count is 5.
    lastTimeUpgadeDisplayLevel = Prefs::getInt("resultDisplayCount", 0);
    Engine::current().onQuit(*this, [this] { payAtQuit(); });
}

// Quitting (or leaving the scene) never loses collected coins: those still waiting for a popup
// to close or for their flying coins to land go to the wallet at once, in one write.
void gamePlayHandler::payAtQuit() {
    // Quitting, going back and destruction can all lead here, one after another; the flag lets
    // only the first call pay.
    if (paidAtQuit_) return;
    // Coins are either in flight or still in bonusCoins, never both: 30 in flight and 12 waiting
    // pay 42. The sum is a long long so that it cannot overflow before it is capped to int below.
    long long waiting = awardInFlight_ + std::max(bonusCoins, 0);
    paidAtQuit_ = true;
    awardInFlight_ = 0;
    bonusCoins = 0;
    if (waiting < 1) return;
    int coins = int(std::min<long long>(waiting, std::numeric_limits<int>::max()));
    Log::info("paying " + toText(coins) + " collected coins at quit");
    StoreManager::AddCoins(coins);
}

void gamePlayHandler::onDestroyed() {
    payAtQuit();  // a scene change that comes first must not lose them either
    // A newer handler may have registered itself already; its pointer must not be cleared by the
    // old one.
    if (Instance == this) Instance = nullptr;
}

void gamePlayHandler::onFirstFrame() {
    SETTINGUTILS::applySavedOnce();  // a game that starts here has not been through the menu
    spinCheck* spinner = spinCheck::Instance;
    // Set before resetGamePlay, because that calls selectSpinner.
    if (spinner) spinner->selectedSpinner = SpinnerSlot::storedSelection();
    // Must be zero before resetGamePlay, which can reach setPopupOpenFalse and would pay out what
    // is left here.
    bonusCoins = 0;
    if (spinner) spinner->isCam3DEnabled = false;
    resetGamePlay();
    displayCoins();

    int bg = Prefs::getInt(StoreManager::BG_Selected, 0);
    // A stored index outside the list, such as 7 with five images, falls back to 0 for this
    // display; the stored value stays as it is.
    if (bg < 0 || bg >= int(backGroundImgs.size())) {
        Log::warning("stored " + StoreManager::BG_Selected + " " + toText(bg) +
                     " names no background; showing background 0");
        bg = 0;
    }
    showBackground(bg);
}

// Hides every background before showing one, so at most one is visible. An index outside the list
// leaves them all hidden.
void gamePlayHandler::showBackground(int index) {
    for (auto& b : backGroundImgs) hideObject(b);
    if (index >= 0 && index < int(backGroundImgs.size())) showObject(backGroundImgs[std::size_t(index)]);
}

void gamePlayHandler::resetGamePlay() {
    Log::info("---- gameplayHandler resetGameplay");
    spinCheck* spinner = spinCheck::Instance;
    if (spinner) {
        spinner->selectSpinner();
        spinner->setFidgetsDefaultAngle();
    }
    showObject(playAreaObj);
    showObject(playAreaBtns);
    showObject(upgradeSpinnerBtn);
    showObject(btn3D);
    hideObject(btn3DClose);
    for (auto& b : bgs) hideObject(b);

    if (spinner) {
        spinner->rollDegree = 0;
        spinner->previousRollAngle = 0;
        spinner->leftSpins = 0;
        spinner->offset = 0;
        spinner->offsetValue = 0;
        spinner->transform().setEulerAngles({0, 0, 0});
        spinner->spinsCountValue = 0;
        spinner->spinCount = 0;
        spinner->prevTotalSpinsValue = Prefs::getInt(StoreManager::Total_Spins, 0);
    }
    if (spinsTxt) spinsTxt->setText("0");
    if (speedTxt) speedTxt->setText("0 MPH");
    // spinCount was zeroed above, so this shows the full spinLimit.
    if (spinUsesTxt && spinner) spinUsesTxt->setText(toText(spinner->spinLimit - spinner->spinCount));
    if (spinner) {
        spinner->pressed = false;
        spinner->startedSpin = false;
    }
    // Cleared before the popup decision below, since checkToOpenPopups may set it again for a
    // popup it opens.
    spinCheck::isOpenAnyPopUp = false;

    // Equal counts mean that nothing is due: the shop already opened for this count, or the count
    // is unchanged since loading. With a count of 5 and a last level of 0 the check runs and can
    // open the shop.
    if (resultPageDisplayCount == lastTimeUpgadeDisplayLevel)
        setPopupOpenFalse();
    else
        checkToOpenPopups();

    // The level-complete mark is cleared 0.2 seconds after the reset, not together with the other
    // spinner fields.
    invoke(&gamePlayHandler::startSpinning, 0.2f);

    std::string help1 = Prefs::getString(StoreManager::ShowHelp1, "false");
    std::string help2 = Prefs::getString(StoreManager::ShowHelp2, "false");
    hideLabelObject(help3DText);
    hideLabelObject(swipeHintTxt);
    // The hints come in order: the swipe until ShowHelp1 is stored, then the pointer to the 3D
    // button until ShowHelp2 is stored, then no hand at all.
    if (help1 == "false")
        showHelp1();
    else if (help2 == "false")
        showHelp3();
    else
        hideObject(HandImg);
}

void gamePlayHandler::startSpinning() {
    if (spinCheck::Instance) spinCheck::Instance->shownLevelComplete = false;
}

void gamePlayHandler::displayCoins() {
    if (coinsTxt) coinsTxt->setText(toText(StoreManager::GetCoins()));
}

void gamePlayHandler::makePopOpenFalse() {
    Log::error("----------- makePopOpenFalse");
    invoke(&gamePlayHandler::setPopupOpenFalse, 0.2f);
}

// The common end of every popup path: it clears the spinner's throw state and the popup flag, then
// pays the waiting coins. With none waiting it only refreshes the counter.
void gamePlayHandler::setPopupOpenFalse() {
    spinCheck* spinner = spinCheck::Instance;
    Log::info(std::string("-------SetPopupOpenFalse startedSpin=") +
              toText(spinner ? spinner->startedSpin : false));
    if (spinner) {
        spinner->offset = 0;
        spinner->offsetValue = 0;
        spinner->startedSpin = false;
        spinner->pressed = false;
    }
    spinCheck::isOpenAnyPopUp = false;
    showObject(upgradeSpinnerBtn);
    if (bonusCoins >= 1) {
        startRoutine(showCoinAnimation(bonusCoins));
        // The routine received the amount by value, so clearing it here keeps a second call from
        // paying the same coins again.
        bonusCoins = 0;
    } else {
        displayCoins();
    }
}

Routine gamePlayHandler::showCoinAnimation(int spinsCount) {
    int coinsToAdd = spinsCount;
    int cap = spinsCount < 70 ? 10 : 20;
    // The number of flying coins is only for show: 1 coin shows 2, 45 show 10, 70 or more show up
    // to 20. The wallet gets the exact amount.
    int n = std::clamp(spinsCount, 2, cap);
    if (coinEffectObj && canvasObj)
        for (int i = 0; i < n; ++i) GameObject::instantiate(*coinEffectObj, canvasObj.get());
    // Counted as in flight during the wait, so that payAtQuit can find coins that have left
    // bonusCoins but are not in the wallet yet.
    awardInFlight_ += coinsToAdd;
    co_await seconds(1);
    // payAtQuit has already credited this amount; going on would pay it twice.
    if (paidAtQuit_) co_return;
    awardInFlight_ -= coinsToAdd;
    StoreManager::AddCoins(coinsToAdd);
    displayCoins();
}

// ---- popups between throws ------------------------------------------------------------------

void gamePlayHandler::checkToOpenPopups() {
    int c = resultPageDisplayCount;
    // With neither gift owned, s2 is given first; once s2 is owned, the next gift is s3. With both
    // owned no gift is due.
    bool giftDue = (c == 2 || c == 4) && (Prefs::getString("s2", "false") == "false" ||
                                          Prefs::getString("s3", "false") == "false");
    if (giftDue && BonusSpinnerPop::Instance) {
        spinCheck::isOpenAnyPopUp = true;
        BonusSpinnerPop* pop = BonusSpinnerPop::Instance;
        pop->open();
        // The gift is owned from the moment the popup opens.
        if (Prefs::getString("s2", "false") == "false") {
            showObject(pop->spinner2);
            hideObject(pop->spinner3);
            Prefs::setString("s2", "true");
            Prefs::setInt(StoreManager::NewSpinner + "2", 1);
        } else {
            hideObject(pop->spinner2);
            showObject(pop->spinner3);
            Prefs::setString("s3", "true");
            Prefs::setInt(StoreManager::NewSpinner + "3", 1);
        }
        // Leaves the popup flag set and bonusCoins untouched; both wait for setPopupOpenFalse.
        return;
    }
    if (giftDue) Log::warning("gift popup due but the scene has none");
    if (!checkToOpenUpgradePop()) setPopupOpenFalse();
}

bool gamePlayHandler::checkToOpenUpgradePop() {
    int c = resultPageDisplayCount;
    // The shop is due at 5, 10, 15 and so on. Zero is ruled out separately because 0 % 5 is also
    // 0, and the last comparison keeps the shop from opening twice for one count.
    if (c < 1 || c % 5 != 0 || c == lastTimeUpgadeDisplayLevel) return false;
    if (!upgradePage::Instance) {
        // Without a shop nothing would ever clear the popup state again.
        Log::warning("shop due but the scene has none");
        return false;
    }
    lastTimeUpgadeDisplayLevel = c;
    spinCheck::isOpenAnyPopUp = true;
    upgradePage::Instance->open();
    return true;
}

bool gamePlayHandler::isAllSpinnersUnlocked() {
    // Counts from 2 up to the number of prices, so four prices check s2, s3 and s4; s1 is not
    // checked.
    for (int k = 2; k <= int(spinnerPrices.size()); ++k)
        if (Prefs::getString("s" + toText(k), "false") == "false") {
            Log::info("unlock flalse at=" + toText(k));
            return false;
        }
    return true;
}

// ---- the tutorial hand ----------------------------------------------------------------------

namespace {
// One hint pass: the hand jumps to the named coordinates and glides back, again and again.
void handPass(GameObject& hand, Vec3 position, Vec3 rotation, TweenArgs from) {
    hand.show();
    // The resting place is set first, because the tween starts at the coordinates in from and ends
    // where the hand stands now.
    hand.transform().setLocalPosition(position);
    hand.transform().setLocalEulerAngles(rotation);
    from.time = 1.5f;
    from.ease = Ease::OutExpo;
    from.loop = Loop::Loop;
    from.space = Space::Local;
    tween::moveFrom(hand, from);
}
}  // namespace

void gamePlayHandler::showHelp1() {
    if (HandImg) handPass(*HandImg, {-150, helpSwipeY, 0}, {0, 0, 0}, {.x = 150});
    // The 3D hint's drag demonstration has its own text.
    bool in3D = spinCheck::Instance && spinCheck::Instance->isCam3DEnabled;
    if (swipeHintTxt && !in3D) swipeHintTxt->gameObject().show();
    // The swipe to the left runs for 4.5 seconds, then showHelp2 takes over with the swipe to the
    // right.
    invoke(&gamePlayHandler::showHelp2, 4.5f);
}

void gamePlayHandler::showHelp2() {
    std::string help1 = Prefs::getString(StoreManager::ShowHelp1, "false");
    std::string help2 = Prefs::getString(StoreManager::ShowHelp2, "false");
    if (HandImg) handPass(*HandImg, {150, helpSwipeY, 0}, {0, 0, 0}, {.x = -150});
    // In the first tutorial this ends the swipe hint and stores it as seen. Later, with only
    // ShowHelp2 open, it leads on to showHelp4, which points at the button that closes 3D mode.
    if (help1 == "false") {
        invoke(&gamePlayHandler::hideHelp, 4.5f);
        Prefs::setString(StoreManager::ShowHelp1, "true");
    } else if (help2 == "false") {
        invoke(&gamePlayHandler::showHelp4, 4.0f);
    }
}

void gamePlayHandler::showHelp3() {
    if (!HandImg) return;
    tween::stopAll(*HandImg);
    hideLabelObject(swipeHintTxt);
    const Vec3 rest = help3DButtonRest;
    handPass(*HandImg, rest, {0, 0, 40}, {.x = rest.x + 60, .y = rest.y - 40});
}

void gamePlayHandler::showHelp4() {
    if (HandImg) {
        tween::stopAll(*HandImg);
        const Vec3 rest = help3DCloseRest;
        handPass(*HandImg, rest, {0, 0, -40}, {.x = rest.x - 35, .y = rest.y - 40});
    }
    Prefs::setString(StoreManager::ShowHelp2, "true");
}

// Cancels the pending steps as well as the running tween; otherwise a timer set earlier, such as
// the one for showHelp4, would bring the hand back.
void gamePlayHandler::hideHelp() {
    cancelInvoke(&gamePlayHandler::showHelp3);
    cancelInvoke(&gamePlayHandler::showHelp2);
    cancelInvoke(&gamePlayHandler::hideHelp);
    cancelInvoke(&gamePlayHandler::showHelp4);
    if (HandImg) {
        tween::stopAll(*HandImg);
        HandImg->hide();
    }
    hideLabelObject(help3DText);
    hideLabelObject(swipeHintTxt);
}

// ---- 3D mode, the HUD buttons and the background chooser -------------------------------------

bool gamePlayHandler::onBack() {
    // resetGamePlay hides the choices without changing isOpenBgs, so the flag alone does not prove
    // that the chooser is on screen.
    bool chooserShown = false;
    for (auto& b : bgs) chooserShown = chooserShown || (b && b->activeSelf());
    if (isOpenBgs && chooserShown) {
        // As a press of the background button, which closes it.
        buttonBGBtnDown();
        buttonBGBtnUp();
    } else if (spinCheck::Instance && spinCheck::Instance->isCam3DEnabled) {
        makeCam3DDisable();
    } else {
        // Coins of a throw still flying to the counter are paid before the scene goes.
        payAtQuit();
        playSound(InGameSounds::RestBtn);
        SceneManager::loadSceneAsync(SceneNames::MENU);
    }
    return true;
}

void gamePlayHandler::button3DBtnDown() {
    spinCheck::isOpenAnyPopUp = true;
    playSound(InGameSounds::RestBtn);
}

void gamePlayHandler::button3DBtnUp() { spinCheck::isOpenAnyPopUp = false; }

void gamePlayHandler::button3DClick() {
    hideObject(playAreaBtns);
    showObject(btn3DClose);
    // Set before showHelp1 is scheduled, which reads it to leave the swipe text hidden in 3D mode.
    if (spinCheck::Instance) spinCheck::Instance->isCam3DEnabled = true;
    if (Prefs::getString(StoreManager::ShowHelp2, "false") == "false") {
        invoke(&gamePlayHandler::showHelp1, 0);
        if (help3DText) help3DText->gameObject().show();
        hideLabelObject(swipeHintTxt);  // the 3D hint's own text replaces it
    }
}

void gamePlayHandler::makeCam3DDisable() {
    playSound(InGameSounds::RestBtn);
    showObject(playAreaBtns);
    hideObject(btn3DClose);
    if (spinCheck::Instance) spinCheck::Instance->isCam3DEnabled = false;
    // Leaving 3D mode counts as having learnt it, even when the hint was cut short before
    // showHelp4.
    Prefs::setString(StoreManager::ShowHelp2, "true");
    hideHelp();
}

void gamePlayHandler::buttonBGBtnDown() {
    spinCheck::isOpenAnyPopUp = true;
    playSound(InGameSounds::RestBtn);
}

// The release does the toggling; the press only sets the popup flag and plays the sound. Opening
// also stops running tweens and restores the positions recorded in onLoad.
void gamePlayHandler::buttonBGBtnUp() {
    spinCheck::isOpenAnyPopUp = false;
    bool wasOpen = isOpenBgs;
    isOpenBgs = !wasOpen;
    if (wasOpen) {
        for (auto& b : bgs) hideObject(b);
    } else {
        for (std::size_t i = 0; i < bgs.size(); ++i) {
            GameObject* b = bgs[i].get();
            if (!b) continue;
            b->show();
            tween::stopAll(*b);
            if (i < bgTrans.size()) b->transform().setLocalPosition(bgTrans[i]);
        }
    }
    Log::info("buttonBGButtonUp");
}

void gamePlayHandler::BGBtnClick(int index) {
    // Checked before saving, so an index without an image is never stored from here.
    if (index < 0 || index >= int(backGroundImgs.size())) {
        Log::warning("background " + toText(index) + " does not exist");
        return;
    }
    Prefs::setInt(StoreManager::BG_Selected, index);
    showBackground(index);
}

void gamePlayHandler::buttonUpgradeBtnDown() {
    spinCheck::isOpenAnyPopUp = true;
    playSound(InGameSounds::RestBtn);
}

void gamePlayHandler::buttonUpgradeUp() {
    spinCheck::isOpenAnyPopUp = false;
    Log::info("buttonUpgradeButtonUp");
}
