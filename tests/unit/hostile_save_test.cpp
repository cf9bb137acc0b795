// Saves that a damaged or edited file can hold, in a real progress file: every scene starts on
// them and plays for a few seconds. The game must not crash (the sanitizers watch), must say
// where a value was not usable, and must play on: the splash leads to the menu, play opens the
// game, and throws are collected and paid.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "app/Setup.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/UI.h"
#include "spinner/spinCheck.h"
#include "store/StoreManager.h"
#include "game_process.h"

namespace {

struct Hostile {
    const char* key;
    StoreValue value;
    bool unusable;  // the game must log a warning naming it
};

std::vector<Hostile> hostileSaves() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::string huge(100 * 1024, 'x');
    std::vector<Hostile> t = {
        {"spinner", std::int32_t(-1), true},         {"spinner", std::int32_t(30), true},
        {"spinner", std::int32_t(INT_MIN), true},    {"spinner", std::int32_t(INT_MAX), true},
        {"BG", std::int32_t(-1), true},              {"BG", std::int32_t(6000), true},
        {"VideoCoins", nan, true},                   {"VideoCoins", inf, true},
        {"VideoCoins", -inf, true},                  {"VideoCoins", -5.0f, true},
        {"VideoCoins", 1e30f, true},                 {"VideoCoins", 1250.0f, true},
        {"STORECOINS", std::int32_t(INT_MAX), false}, {"TotalSpins", std::int32_t(INT_MAX), false},
        {"resultDisplayCount", std::int32_t(INT_MAX), false},
        {"STORECOINS", std::int32_t(INT_MIN), false}, {"BestSpins", std::int32_t(INT_MAX), false},
        {"showHelp1", huge, false},                  {"s2", huge, false},
        {"STORECOINS", huge, true},                  {"spinner", huge, true},
    };
    // Every key of the game with a value of the wrong kind. Those that a few seconds of play
    // read must be named in a warning; the others (read only by the gift popup, the shop entries
    // or no part of the game at all) must simply do no harm.
    for (const char* k : {"STORECOINS", "TotalSpins", "BestSpins", "BG", "spinner",
                          "resultDisplayCount", "sessioncount", "Rateclick", "mkey", "skey"})
        t.push_back({k, std::string("not a number"), true});
    for (const char* k : {"bonusShared", "Hintkey", "NotifKey"})
        t.push_back({k, std::string("not a number"), false});
    t.push_back({"VideoCoins", std::int32_t(1100), true});
    for (const char* k : {"showHelp1", "showHelp2"}) t.push_back({k, std::int32_t(1), true});
    for (const char* k : {"s2", "s3", "s30"}) t.push_back({k, std::int32_t(1), false});
    return t;
}

std::string describe(const Hostile& h) {
    std::string v = std::holds_alternative<std::int32_t>(h.value) ? std::to_string(std::get<std::int32_t>(h.value))
                    : std::holds_alternative<float>(h.value) ? std::to_string(std::get<float>(h.value))
                                                             : "string of " + std::to_string(std::get<std::string>(h.value).size());
    return std::string(h.key) + " = " + v;
}

void steps(Engine& e, int n) {
    for (int i = 0; i < n; ++i) e.step();
}

bool tap(Engine& e, const std::string& name) {
    GameObject* o = Registry::find(name);
    if (!o || !o->activeInHierarchy()) return false;
    auto* h = o->getComponent<HitArea>();
    if (!h) return false;
    e.tap(*h);
    steps(e, 1);
    return true;
}

bool shown(const std::string& name) {
    GameObject* o = Registry::find(name);
    return o && o->activeInHierarchy();
}

// A few seconds of play in the game scene, each step of which must work: a throw, its result,
// the video bonus, collect and the award (whatever popup comes between), twice.
void playThrows(Engine& e) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("throw " + std::to_string(round + 1));
        e.pointerDown(550, 900);
        steps(e, 1);
        for (int i = 1; i <= 5; ++i) {
            e.pointerMove(550, 900 - 100.0f * i);
            steps(e, 1);
        }
        e.pointerUp();
        steps(e, 60 * 10);
        ASSERT_TRUE(shown("ResultPage")) << "no result after the throw";
        ASSERT_TRUE(tap(e, "ResultPage.watchVideoToEarnCoins"));
        int coins = StoreManager::GetCoins();
        int spins = spinCheck::Instance->spinsCountValue;
        ASSERT_TRUE(tap(e, "ResultPage.collect"));
        steps(e, 90);
        if (shown("BonusSpinnerPop")) {
            ASSERT_TRUE(tap(e, "BonusSpinnerPop.okClick"));
            steps(e, 30);
            if (shown("BonusSpinnerPop")) {
                ASSERT_TRUE(tap(e, "BonusSpinnerPop.close"));
            }
            steps(e, 90);
        }
        if (shown("upgradePage")) {
            ASSERT_TRUE(tap(e, "upgradePage.close"));
            steps(e, 90);
        }
        EXPECT_EQ(StoreManager::GetCoins(), saturatingAdd(coins, spins)) << "the award did not arrive";
        EXPECT_EQ(e.sceneName(), "InGame");
    }
}

TEST(HostileSaves, EverySceneStartsOnADamagedSaveAndPlaysOn) {
    for (const Hostile& h : hostileSaves()) {
        bool warned = false;
        for (const char* scene : {"Splash", "Menu", "InGame"}) {
            SCOPED_TRACE(describe(h) + " in " + scene);
            gameproc::Folder folder("hostile");
            // The save is a real file: the value goes in through the store of one run, and the
            // game plays on it in the next.
            Options o;
            o.dataDir = folder / "data";
            {
                GameSetup writer(o, /*headless=*/true);
                writer.engine().store().set(h.key, h.value);
            }
            GameSetup game(o, /*headless=*/true);
            Engine& e = game.engine();
            ASSERT_TRUE(e.store().has(h.key)) << "the value did not reach the file";
            Log::clear();
            ASSERT_TRUE(game.start(scene));
            steps(e, 1);
            if (std::string(scene) == "Splash") {
                steps(e, 60 * 4);
                EXPECT_EQ(e.sceneName(), "Menu") << "the splash did not lead to the menu";
            } else if (std::string(scene) == "Menu") {
                steps(e, 60);
                ASSERT_TRUE(tap(e, "menuPageHandler.guestClick"));
                steps(e, 120);
                EXPECT_EQ(e.sceneName(), "InGame") << "play did not open the game";
            } else {
                playThrows(e);
            }
            for (auto& l : Log::take())
                if (l.level != LogLevel::Info && l.text.find(h.key) != std::string::npos) warned = true;
            if (e.sceneName() == "InGame") {
                ASSERT_NE(spinCheck::Instance, nullptr);
                int shownSpinners = 0;
                for (auto& f : spinCheck::Instance->fidgets)
                    if (f && f->activeInHierarchy()) ++shownSpinners;
                EXPECT_EQ(shownSpinners, 1);
            }
            Log::clear();
        }
        // Where the game reads a value it cannot use, it says so (in whichever scene reads it).
        if (h.unusable) {
            EXPECT_TRUE(warned) << "no warning names " << describe(h);
        }
    }
}

}  // namespace
