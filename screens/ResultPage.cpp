/*
 * Presents the outcome of a throw and pays it out. Open reads the counts from spinCheck, stores
 * the total and a beaten best, fills in the labels and starts the entrance tweens. From there
 * collect turns the spins into coins and resets the game, the video button pays a bonus that grows
 * up to a cap, and shareClick passes the throw to the sharing code. onLoad has to run before Open,
 * because it records the resting positions that Open restores. Scene references and singletons are
 * tested for null before use.
 */
#include "screens/ResultPage.h"

#include <algorithm>
#include <limits>

#include "ads/AdManager.h"
#include "audio/AudioClipManager.h"
#include "menu/SceneNames.h"
#include "platform/Engine.h"
#include "platform/Format.h"
#include "platform/Log.h"
#include "platform/Store.h"
#include "platform/Tween.h"
#include "play/gamePlayHandler.h"
#include "spinner/spinCheck.h"
#include "store/StoreManager.h"

static StaticReset resetResultPage([] { ResultPage::Instance = nullptr; });

namespace {
void playSound(InGameSounds id) {
    if (AudioClipManager* sounds = AudioClipManager::Instance()) sounds->Play(id, 1);
}
void setText(const Ref<Text>& label, const std::string& text) {
    if (label) label->setText(text);
}
void stopTweens(const Ref<GameObject>& o) {
    if (o) tween::stopAll(*o);
}
}  // namespace

void ResultPage::onLoad() {
    Instance = this;
    gameObject().hide();
    // Recorded before any entrance tween has moved the buttons; Open puts them back here each
    // time.
    if (fbshare) fbshareDefaultPos = fbshare->transform().localPosition();
    if (rate) rateDefaultPos = rate->transform().localPosition();
    if (twitter) twitterDefaultPos = twitter->transform().localPosition();
}

void ResultPage::onDestroyed() {
    // Cleared only while it still points here, so a page that has registered itself since then
    // stays registered.
    if (Instance == this) Instance = nullptr;
}

void ResultPage::Open() {
    gamePlayHandler* hud = gamePlayHandler::Instance;
    spinCheck* spinner = spinCheck::Instance;
    if (hud && hud->playAreaObj) hud->playAreaObj->hide();
    int spins = spinner ? spinner->spinsCountValue : 0;
    int total = spinner ? spinner->totalSpinsValue : 0;

    Prefs::setInt(StoreManager::Total_Spins, total);
    int best = Prefs::getInt(StoreManager::Best_Spins, 0);
    // Judged against the stored best before it is raised below. With 12 spins and a best of 9 the
    // title is "NEW BEST!"; equalling a best of 12 is not a new one and gives "GREAT SPIN!".
    setText(headlineTxt, headlineFor(spins, spins > best));
    // No trophy over "NO SPIN THIS TIME".
    if (trophyObj) {
        if (spins > 0)
            trophyObj->show();
        else
            trophyObj->hide();
    }
    if (spins > best) {
        playSound(InGameSounds::BestScore);
        best = spins;
        Prefs::setInt(StoreManager::Best_Spins, best);
    }
    setText(currentSpinsTxt, toText(spins));
    setText(totalSpinsTxt, toText(total));
    setText(bestSpinsTxt, toText(best));
    setText(GlobalRankTxt, "");
    // The same count that collect later passes to CollectCoins, so the button shows the spins as
    // coins.
    setText(collectCoinsTxt, toText(spins));

    float v = StoreManager::GetVideoCoins();
    // Shown in thousands: 1100 reads "Get 1.1 k". For 1000 the quotient is a bare 1, so the suffix
    // supplies the ".0".
    setText(videoEarnCoinsTxt, "Get " + toText(v / 1000) + (v == 1000 ? ".0 k" : " k"));

    // A count edited up to the largest int stays there rather than wrapping round.
    if (gamePlayHandler::resultPageDisplayCount < std::numeric_limits<int>::max())
        gamePlayHandler::resultPageDisplayCount = gamePlayHandler::resultPageDisplayCount + 1;
    Prefs::setInt("resultDisplayCount", gamePlayHandler::resultPageDisplayCount);

    gameObject().show();
    playSound(InGameSounds::Result);

    // Any slide still running is stopped and the page put at its resting place first, since
    // moveFrom ends where the object stands when it is called.
    tween::stopAll(gameObject());
    transform().setLocalPosition({0, 0, 0});
    tween::moveFrom(gameObject(),
                    {.x = -1500, .time = 0.5f, .ease = Ease::InBounce, .space = Space::Local});

    // The same preparation for the buttons. The punch on the video button loops without end, so it
    // has to be stopped before a new one starts, and a tween cut short can leave a scale or
    // position halfway.
    for (auto* o : {&collectBtn, &fbshare, &rate, &twitter, &homeBtn, &watchVideoBtn}) stopTweens(*o);
    if (watchVideoBtn) watchVideoBtn->transform().setLocalScale({1, 1, 1});
    if (collectBtn) collectBtn->transform().setLocalScale({1, 1, 1});
    if (fbshare) fbshare->transform().setLocalPosition(fbshareDefaultPos);
    if (rate) rate->transform().setLocalPosition(rateDefaultPos);
    if (twitter) twitter->transform().setLocalPosition(twitterDefaultPos);

    if (watchVideoBtn)
        tween::scaleFrom(*watchVideoBtn, {.x = 0, .y = 0, .time = 0.4f, .delay = 0.4f, .ease = Ease::Spring});
    if (collectBtn)
        tween::scaleFrom(*collectBtn, {.x = 0, .y = 0, .time = 0.4f, .delay = 0.5f, .ease = Ease::Spring});
    if (fbshare)
        tween::moveFrom(*fbshare, {.y = -700, .time = 0.4f, .delay = 0.7f, .ease = Ease::Spring,
                                   .space = Space::Local});
    if (rate)
        tween::moveFrom(*rate, {.y = -700, .time = 0.4f, .delay = 0.8f, .ease = Ease::Spring,
                                .space = Space::Local});
    if (twitter)
        tween::moveFrom(*twitter, {.y = -700, .time = 0.4f, .delay = 0.9f, .ease = Ease::Spring,
                                   .space = Space::Local});
    if (homeBtn)
        tween::moveFrom(*homeBtn, {.y = 900, .time = 0.4f, .delay = 0.9f, .ease = Ease::Spring,
                                   .space = Space::Local});
    // Starts at 3 s, long after the grow-in of the same button has ended at 0.8 s, so the two
    // tweens do not compete for its scale.
    if (watchVideoBtn)
        tween::punchScale(*watchVideoBtn, {.x = 0.2f, .y = 0.2f, .time = 0.7f, .delay = 3,
                                           .ease = Ease::Linear, .loop = Loop::Loop,
                                           .space = Space::Local});
}

// The order of the tests matters: no spins comes before everything, and a new best hides the
// ranges. Otherwise 1 to 9 is nice, 10 to 29 great, and 30 or more amazing.
std::string ResultPage::headlineFor(int spins, bool newBest) {
    if (spins <= 0) return "NO SPIN THIS TIME";
    if (newBest) return "NEW BEST!";
    if (spins < 10) return "NICE SPIN!";
    if (spins < 30) return "GREAT SPIN!";
    return "AMAZING SPIN!";
}

void ResultPage::collect() {
    Log::info("collect btn click popType=" + toText(gamePlayHandler::popType));
    playSound(InGameSounds::MoneyCoinBtn);
    gameObject().hide();
    gamePlayHandler* hud = gamePlayHandler::Instance;
    if (hud) {
        // Taken from spinCheck before resetGamePlay starts the next round; without a spinCheck the
        // count is 0.
        hud->bonusCoins = spinCheck::Instance ? spinCheck::Instance->spinsCountValue : 0;
        // Stored before anything else happens: from this tap on, the coins survive any end.
        StoreManager::CollectCoins(hud->bonusCoins);
        hud->resetGamePlay();
    }
    if (AdManager* ads = AdManager::Instance()) ads->ShowInterstitial();
}

void ResultPage::watchVideoToEarnCoins() {
    if (AdManager* ads = AdManager::Instance()) ads->ShowRewarded();
    Log::info("watch video to earn coins click");
    playSound(InGameSounds::MoneyCoinBtn);
    // Read before it is raised, so this tap pays the current bonus and the larger one waits for
    // the next.
    float v = StoreManager::GetVideoCoins();
    StoreManager::AddCoins(int(v));
    if (gamePlayHandler::Instance) gamePlayHandler::Instance->displayCoins();
    // Each tap raises the next bonus by 100, held between 1000 and 1500: 1000 becomes 1100, and
    // 1500 stays 1500.
    Prefs::setFloat(StoreManager::Video_Coins, std::clamp(v + 100, 1000.0f, 1500.0f));
}

void ResultPage::homeClick() {
    if (AdManager* ads = AdManager::Instance()) ads->ShowInterstitial();
    playSound(InGameSounds::RestBtn);
    SceneManager::loadSceneAsync(SceneNames::MENU);
}

// Only hides the page; unlike collect, it neither stores coins nor resets the game.
void ResultPage::close() { gameObject().hide(); }

void ResultPage::shareClick() {
    playSound(InGameSounds::RestBtn);
    spinCheck* spinner = spinCheck::Instance;
    int spins = spinner ? spinner->spinsCountValue : 0;
    // Open has already stored a beaten best, so after a record throw the text gives the same
    // number for the throw and the best.
    int best = Prefs::getInt(StoreManager::Best_Spins, 0);
    shareThrow(shareCard, spinner ? spinner->selectedSpinner : 0, spins, best,
               "I spun my spinner " + toText(spins) + (spins == 1 ? " time" : " times") +
                   " in one throw in Twirl! My best is " + toText(best) + ".");
}

// Back never throws the throw's coins away: it collects them.
bool ResultPage::onBack() {
    collect();
    return true;
}
