#include "store/StoreManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/Engine.h"
#include "platform/Format.h"
#include "platform/Log.h"
#include "platform/Store.h"

static StaticReset resetStoreManager([] {
    StoreManager::Coins = 0;
    StoreManager::KEY_COINS = "STORECOINS";
    StoreManager::Total_Spins = "TotalSpins";
    StoreManager::Best_Spins = "BestSpins";
    StoreManager::Video_Coins = "VideoCoins";
    StoreManager::BG_Selected = "BG";
    StoreManager::ShowHelp1 = "showHelp1";
    StoreManager::ShowHelp2 = "showHelp2";
    StoreManager::SelectedSpinner = "spinner";
    StoreManager::Collected_Coins = "collectedCoins";
});

// Each change of the balance reads and writes it in one transaction, so nothing can come between
// the two. A balance at the limit of an int stays there instead of wrapping round to the other
// sign (which would take the player's coins away).
void StoreManager::AddCoins(int coinscount) {
    Prefs::transaction([&] {
        Coins = Prefs::getInt(KEY_COINS, 0);
        Coins = saturatingAdd(Coins, coinscount);
        Prefs::setInt(KEY_COINS, Coins);
    });
}

void StoreManager::ReduceCoins(int coinscount) {
    Prefs::transaction([&] {
        Coins = Prefs::getInt(KEY_COINS, 0);
        Coins = saturatingAdd(Coins, -(long long)coinscount);
        Prefs::setInt(KEY_COINS, Coins);
    });
}

namespace {
// The collected coins as stored; an edited or damaged value below zero counts as none.
int collectedCoins() {
    int stored = Prefs::getInt(StoreManager::Collected_Coins, 0);
    if (stored >= 0) return stored;
    Log::warning("stored " + StoreManager::Collected_Coins + " " + toText(stored) +
                 " is below zero; counting no collected coins");
    return 0;
}
}  // namespace

void StoreManager::CollectCoins(int coinscount) {
    if (coinscount < 1) return;
    Prefs::transaction([&] {
        Prefs::setInt(Collected_Coins, saturatingAdd(collectedCoins(), coinscount));
    });
}

void StoreManager::LandCollectedCoins(int coinscount) {
    Prefs::transaction([&] {
        Prefs::setInt(Collected_Coins, std::max(0, collectedCoins() - std::max(coinscount, 0)));
        AddCoins(coinscount);
    });
}

int StoreManager::PayCollectedCoins() {
    if (Prefs::getInt(Collected_Coins, 0) == 0) return 0;  // nothing waits: nothing is written
    int paid = 0;
    Prefs::transaction([&] {
        paid = collectedCoins();
        Prefs::setInt(Collected_Coins, 0);
        if (paid > 0) AddCoins(paid);
    });
    return paid;
}

int StoreManager::GetCoins() {
    Coins = Prefs::getInt(KEY_COINS, 0);
    return Coins;
}

float StoreManager::GetVideoCoins() {
    float v = Prefs::getFloat(Video_Coins, 1000);
    if (std::isfinite(v) && v >= 1000 && v <= 1500 && std::fmod(v, 100.0f) == 0) return v;
    float usable = std::isfinite(v) ? std::clamp(std::round(v / 100) * 100, 1000.0f, 1500.0f) : 1000;
    Log::warning("stored " + Video_Coins + " " + toText(v) + " is not a video bonus; using " +
                 toText(usable));
    return usable;
}
