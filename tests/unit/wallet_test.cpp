// The coin wallet: every operation starts from the stored balance.
#include <gtest/gtest.h>

#include <climits>

#include "platform/Engine.h"
#include "platform/Store.h"
#include "store/StoreManager.h"

namespace {

class Wallet : public ::testing::Test {
protected:
    Engine engine;  // an in-memory store, every static fresh
};

TEST_F(Wallet, FirstRunReadsZeroAndStoresNothingUntilCoinsMove) {
    EXPECT_EQ(StoreManager::GetCoins(), 0);
    EXPECT_FALSE(Prefs::hasKey("STORECOINS"));
    StoreManager::AddCoins(0);
    EXPECT_TRUE(Prefs::hasKey("STORECOINS"));
    EXPECT_EQ(Prefs::getInt("STORECOINS", -1), 0);
    StoreManager::AddCoins(25);
    EXPECT_EQ(Prefs::getInt("STORECOINS", -1), 25);
}

TEST_F(Wallet, SpendingDoesNotCheckTheBalance) {
    Prefs::setInt("STORECOINS", 100);
    StoreManager::ReduceCoins(300);
    EXPECT_EQ(Prefs::getInt("STORECOINS", 0), -200);
    EXPECT_EQ(StoreManager::GetCoins(), -200);
}

TEST_F(Wallet, ABalanceWrittenElsewhereIsPickedUpByTheNextCall) {
    StoreManager::AddCoins(20);
    EXPECT_EQ(StoreManager::Coins, 20);
    Prefs::setInt("STORECOINS", 500);
    EXPECT_EQ(StoreManager::GetCoins(), 500);
    StoreManager::AddCoins(1);
    EXPECT_EQ(Prefs::getInt("STORECOINS", 0), 501);
}

// A balance at the limit of an int (an edited save) stays there instead of wrapping round.
TEST_F(Wallet, BalanceAtTheLimitStaysThere) {
    Prefs::setInt("STORECOINS", INT_MAX - 5);
    StoreManager::AddCoins(1000);
    EXPECT_EQ(StoreManager::GetCoins(), INT_MAX);
    Prefs::setInt("STORECOINS", INT_MIN + 5);
    StoreManager::ReduceCoins(1000);
    EXPECT_EQ(StoreManager::GetCoins(), INT_MIN);
}

}  // namespace
