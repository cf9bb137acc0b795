#include "store/StoreManager.h"

#include "platform/Engine.h"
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
});

void StoreManager::AddCoins(int coinscount) {
    Coins = Prefs::getInt(KEY_COINS, 0);
    Coins = Coins + coinscount;
    Prefs::setInt(KEY_COINS, Coins);
}

void StoreManager::ReduceCoins(int coinscount) {
    Coins = Prefs::getInt(KEY_COINS, 0);
    Coins = Coins - coinscount;
    Prefs::setInt(KEY_COINS, Coins);
}

int StoreManager::GetCoins() {
    Coins = Prefs::getInt(KEY_COINS, 0);
    return Coins;
}
