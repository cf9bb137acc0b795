// Saves that a damaged or edited file can hold: every scene starts on them and plays for a few
// seconds. The game must not crash (the sanitizers watch), must say where a value was not usable,
// and must play on.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "app/Setup.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/UI.h"
#include "spinner/spinCheck.h"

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

// A few seconds of play in the scene: a throw, its result, collect and the bonus; the menu's play
// button; the splash's wait.
void playAFewSeconds(Engine& e) {
    for (int round = 0; round < 2; ++round) {
        e.pointerDown(600, 300);
        steps(e, 1);
        for (int i = 1; i <= 8; ++i) {
            e.pointerMove(600, 300 + 90.0f * i);
            steps(e, 1);
        }
        e.pointerUp();
        steps(e, 60 * 6);
        tap(e, "ResultPage.watchVideoToEarnCoins");
        tap(e, "ResultPage.collect");
        steps(e, 90);
        tap(e, "BonusSpinnerPop.okClick");
        tap(e, "upgradePage.watchVideoClick");
        tap(e, "upgradePage.close");
        tap(e, "menuPageHandler.guestClick");
        steps(e, 60);
    }
}

TEST(HostileSaves, EverySceneStartsOnADamagedSaveAndPlaysOn) {
    for (const Hostile& h : hostileSaves()) {
        bool warned = false;
        for (const char* scene : {"Splash", "Menu", "InGame"}) {
            SCOPED_TRACE(describe(h) + " in " + scene);
            Options o;
            GameSetup game(o, /*headless=*/true);
            Engine& e = game.engine();
            e.store().set(h.key, h.value);
            Log::clear();
            ASSERT_TRUE(game.start(scene));
            steps(e, 1);
            playAFewSeconds(e);
            EXPECT_FALSE(e.sceneName().empty());
            for (auto& l : Log::take())
                if (l.level != LogLevel::Info && l.text.find(h.key) != std::string::npos) warned = true;
            if (e.sceneName() == "InGame") {
                ASSERT_NE(spinCheck::Instance, nullptr);
                int shown = 0;
                for (auto& f : spinCheck::Instance->fidgets)
                    if (f && f->activeInHierarchy()) ++shown;
                EXPECT_EQ(shown, 1);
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
