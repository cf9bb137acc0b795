// A seeded monkey plays the whole game through its real input: presses, drags and releases on the
// screen, taps on whatever buttons are active, scene changes through the real buttons. After every
// frame it checks what the game promises; a breach stops the run with the seed and frame.
//
// TWIRL_MONKEY_FRAMES (default 200000) and TWIRL_MONKEY_SEED replay or lengthen a run
// (`make soak` plays for hours).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <random>
#include <sstream>

#include "app/Setup.h"
#include "platform/Recording.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/Store.h"
#include "platform/UI.h"
#include "play/gamePlayHandler.h"
#include "platform/Audio.h"
#include "screens/BonusSpinnerPop.h"
#include "screens/ResultPage.h"
#include "screens/upgradePage.h"
#include "spinner/spinCheck.h"
#include "store/StoreManager.h"

namespace {

// An unset or empty variable gives the fallback. Text that does not begin with a number reads as 0
// through `atol`, so a frame count given that way plays no frames.
long envLong(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atol(v) : fallback;
}

// A missing key counts as 0, which is also where `expected_` starts, so the wallet check holds
// before the first coin is stored.
int storedCoins(Engine& e) {
    auto v = e.store().get("STORECOINS");
    if (!v) return 0;
    auto* i = std::get_if<std::int32_t>(&*v);
    return i ? *i : 0;
}

// Drives the game with random input and keeps its own account of the wallet beside the real one.
// `account()` works out from the snapshot of `look()` and the recorded sounds what a frame should
// pay or cost; `check()` then compares that with the store.
class Monkey {
public:
    Monkey(unsigned seed) : rng_(seed), seed_(seed) {
        Options o;
        game_ = std::make_unique<GameSetup>(o, /*headless=*/true);
        // The recorder goes in before the first scene starts, so `account()` hears the game's
        // sounds from the first frame on.
        sounds_ = &recordSounds(game_->engine());
        game_->start("Splash");
    }

    // Plays `frames` frames; returns an empty string or the first breach.
    std::string play(long frames) {
        Engine& e = game_->engine();
        for (frame_ = 1; frame_ <= frames; ++frame_) {
            act();
            Vec3 before = spinnerRotationIfFrozen();
            bool frozenBefore = popupOpen();
            // Both snapshots are taken after the input and before the step, so a later difference
            // is the work of the step. `account()` must run before `check()`, which would
            // otherwise see a purchase or bonus in the wallet that `expected_` does not know of
            // yet.
            Before seen = look();
            e.step();
            account(seen);
            std::string breach = check(before, frozenBefore);
            if (!breach.empty()) {
                std::ostringstream s;
                s << "seed " << seed_ << ", frame " << frame_ << " (scene " << e.sceneName()
                  << "): " << breach;
                return s.str();
            }
            // Emptied now and then so that the kept log lines do not pile up over a run of hours.
            if (frame_ % 5000 == 0) Log::clear();
        }
        return "";
    }

    long scenesVisited() const { return sceneChanges_; }
    long buttonsTapped() const { return taps_; }

private:
    float uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng_); }
    // Gives 0 to n - 1, both included, so n must be at least 1; `tapSomething()` returns early
    // when it has no buttons.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    // One draw decides the frame. With the pointer down, 55% of frames drag, 10% release and the
    // rest hold still, so a press lasts about ten frames on average. With it up, 6% press, 3% tap
    // a button and the rest let the game run.
    void act() {
        Engine& e = game_->engine();
        float r = uniform(0, 1);
        if (held_) {
            if (r < 0.55f) {
                pointer_ += Vec2(uniform(-60, 60), uniform(-60, 60));
                pointer_ = glm::clamp(pointer_, Vec2(0, 0), Vec2(720, 1280));
                e.pointerMove(pointer_.x, pointer_.y);
            } else if (r < 0.65f) {
                e.pointerUp();
                held_ = false;
            }
            return;
        }
        if (r < 0.06f) {
            pointer_ = Vec2(uniform(0, 720), uniform(0, 1280));
            e.pointerDown(pointer_.x, pointer_.y);
            held_ = true;
        } else if (r < 0.09f) {
            tapSomething();
        }
    }

    void tapSomething() {
        std::vector<HitArea*> buttons;
        for (auto& name : Registry::names()) {
            GameObject* o = Registry::find(name);
            if (!o || !o->activeInHierarchy()) continue;
            if (auto* h = o->getComponent<HitArea>(); h && h->interactable) buttons.push_back(h);
        }
        if (buttons.empty()) return;
        game_->engine().tap(*buttons[pick(int(buttons.size()))]);
        ++taps_;
    }

    // What the player can see before a frame, to tell afterwards what the frame paid or spent.
    struct Before {
        bool resultShown = false;
        bool shopOpen = false;
        int spins = 0;
        float videoCoins = 1000;
        std::vector<bool> owned;
        std::string scene;
    };
    Before look() const {
        Before b;
        b.scene = game_->engine().sceneName();
        // Outside the game scene the defaults stay, and `owned` stays empty.
        if (!inGame()) return b;
        b.resultShown = ResultPage::Instance && ResultPage::Instance->gameObject().activeInHierarchy();
        b.shopOpen = upgradePage::Instance && upgradePage::Instance->gameObject().activeInHierarchy();
        // Read before the step because `account()` queues this number as the award if the result
        // page closes during the frame.
        b.spins = spinCheck::Instance->spinsCountValue;
        b.videoCoins = Prefs::getFloat("VideoCoins", 1000);
        // Spinners count from 1 and the lists from 0: "s2" is `owned[1]` and `prices[1]`. The
        // first spinner is owned from the start, so its key is not consulted.
        if (gamePlayHandler::Instance)
            for (std::size_t k = 1; k <= gamePlayHandler::Instance->spinnerPrices.size(); ++k)
                b.owned.push_back(k == 1 || Prefs::getString("s" + std::to_string(k), "false") == "true");
        return b;
    }

    // A collect hides the result page with the coin sound and awards the throw's spins later; any
    // other coin sound is a video bonus, paid at once; a spinner newly owned while the shop is open
    // was bought.
    void account(const Before& b) {
        int coinSounds = 0;
        // The sounds are drained even when the frame is skipped below; otherwise they would be
        // counted in a later frame.
        for (auto& s : sounds_->take())
            if (s.clip == "MoneyCoinBtn") ++coinSounds;
        if (!inGame() || game_->engine().sceneName() != b.scene) return;
        bool resultNow = ResultPage::Instance && ResultPage::Instance->gameObject().activeInHierarchy();
        // The closing page accounts for one coin sound. With two in the same frame, one is the
        // collect and the other is left to count as a bonus.
        if (b.resultShown && !resultNow && coinSounds > 0) {
            if (b.spins > 0) pendingAwards_.push_back(b.spins);
            --coinSounds;
        }
        expected_ += std::int64_t(coinSounds) * std::int64_t(b.videoCoins);
        if (b.shopOpen && gamePlayHandler::Instance) {
            auto& prices = gamePlayHandler::Instance->spinnerPrices;
            for (std::size_t k = 2; k <= b.owned.size(); ++k)
                if (!b.owned[k - 1] && Prefs::getString("s" + std::to_string(k), "false") == "true")
                    expected_ -= prices[k - 1];
        }
    }

    bool inGame() const { return game_->engine().sceneName() == "InGame" && spinCheck::Instance; }
    bool popupOpen() const {
        if (!inGame()) return false;
        auto open = [](GameObject* o) { return o && o->activeInHierarchy(); };
        return (upgradePage::Instance && open(&upgradePage::Instance->gameObject())) ||
               (BonusSpinnerPop::Instance && open(&BonusSpinnerPop::Instance->gameObject()));
    }
    // Vec3(-1) means there is nothing to compare, and `check()` skips the rotation test on it.
    Vec3 spinnerRotationIfFrozen() const {
        if (!popupOpen()) return Vec3(-1);
        GameObject* s = spinCheck::Instance->selectedFidget();
        return s ? s->transform().eulerAngles() : Vec3(-1);
    }

    // Besides looking for a breach, this counts scene changes and settles awards that have landed.
    // The wallet is checked in any scene, the rest in the game scene.
    std::string check(const Vec3& before, bool frozenBefore) {
        Engine& e = game_->engine();
        if (e.sceneName() != lastScene_) {
            lastScene_ = e.sceneName();
            ++sceneChanges_;
        }
        // The wallet: awards land whole and in order; bonuses and purchases at once.
        std::int64_t wallet = storedCoins(e);
        std::int64_t delta = wallet - expected_;
        // With 100 expected and awards of 7 and 5 waiting, a wallet of 112 settles both. A wallet
        // of 103 leaves 3, less than the front award, and is a breach; so is a wallet below the
        // expected sum.
        while (delta > 0 && !pendingAwards_.empty() && delta >= pendingAwards_.front()) {
            expected_ += pendingAwards_.front();
            delta -= pendingAwards_.front();
            pendingAwards_.pop_front();
        }
        if (delta != 0) {
            std::ostringstream s;
            s << "wallet " << wallet << " but awards, bonuses and purchases give " << expected_;
            return s.str();
        }
        if (!inGame()) return "";
        const spinCheck& s = *spinCheck::Instance;
        // Written as a negated range so that NaN, which fails any comparison, is reported too.
        if (!(s.pitch >= 0 && s.pitch <= 3)) return "pitch " + std::to_string(s.pitch);
        if (!(s.rollDegree >= 0)) return "rollDegree " + std::to_string(s.rollDegree);
        if (!(std::abs(s.speedOfSpinner) <= s.speedValue))
            return "speedOfSpinner " + std::to_string(s.speedOfSpinner);
        // The speed must have at most two decimals: 12.34 gives 1234 and passes, 12.345 gives
        // 1234.5 and fails. The tolerance absorbs float rounding.
        float hundredths = s.spinnerSpeed * 100;
        if (std::abs(hundredths - std::round(hundredths)) > 1e-2f)
            return "spinnerSpeed " + std::to_string(s.spinnerSpeed);
        int shown = 0;
        for (auto& f : s.fidgets)
            if (f && f->activeInHierarchy()) ++shown;
        if (shown != 1) return std::to_string(shown) + " spinners shown";
        // A popup must be open on both sides of the step, since the spinner may turn in the frame
        // that opens or closes one. The angles are compared exactly: a frozen spinner may not
        // drift at all.
        if (frozenBefore && popupOpen() && before != Vec3(-1)) {
            GameObject* sel = s.selectedFidget();
            if (sel && sel->transform().eulerAngles() != before) return "the spinner turned under a popup";
        }
        return "";
    }

    std::mt19937 rng_;
    unsigned seed_;
    std::unique_ptr<GameSetup> game_;
    RecordingAudio* sounds_ = nullptr;
    long frame_ = 0;
    bool held_ = false;
    Vec2 pointer_{360, 640};
    std::int64_t expected_ = 0;
    // Spins collected but not yet in the wallet, oldest first. They stay queued across scene
    // changes.
    std::deque<int> pendingAwards_;
    // Starts empty, so the first scene counts as a change as well.
    std::string lastScene_;
    long sceneChanges_ = 0;
    long taps_ = 0;
};

TEST(Monkey, PlaysTheWholeGameWithoutBreakingAPromise) {
    unsigned seed = unsigned(envLong("TWIRL_MONKEY_SEED", 424242));
    long frames = envLong("TWIRL_MONKEY_FRAMES", 200000);
    Monkey monkey(seed);
    std::string breach = monkey.play(frames);
    EXPECT_EQ(breach, "") << "replay with TWIRL_MONKEY_SEED=" << seed;
    // A monkey that never left a scene or pressed a button proves little.
    EXPECT_GT(monkey.scenesVisited(), 3);
    EXPECT_GT(monkey.buttonsTapped(), 100);
    std::printf("monkey: %ld frames, %ld scene changes, %ld taps\n", frames, monkey.scenesVisited(),
                monkey.buttonsTapped());
}

}  // namespace
