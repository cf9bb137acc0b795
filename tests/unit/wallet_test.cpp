// The coin wallet: every operation starts from the stored balance.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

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

// Collected coins wait apart from the wallet, and every one reaches it exactly once: when it lands,
// or at the next payment of what waits (the quit, the next start). A stored count that an edited
// save made negative or huge can neither take coins away nor wrap round.
TEST_F(Wallet, CollectedCoinsReachTheWalletOnce) {
    struct Step {
        const char* what;
        std::function<void()> run;
        int wallet, waiting;
    };
    const struct {
        const char* name;
        int walletBefore, waitingBefore;
        std::vector<Step> steps;
    } cases[] = {
        {"collected, landed", 10, 0,
         {{"collect 7", [] { StoreManager::CollectCoins(7); }, 10, 7},
          {"land 7", [] { StoreManager::LandCollectedCoins(7); }, 17, 0},
          {"pay what waits", [] { EXPECT_EQ(StoreManager::PayCollectedCoins(), 0); }, 17, 0}}},
        {"collected, the game ends before they land", 10, 0,
         {{"collect 7", [] { StoreManager::CollectCoins(7); }, 10, 7},
          {"collect 4 more", [] { StoreManager::CollectCoins(4); }, 10, 11},
          {"pay what waits", [] { EXPECT_EQ(StoreManager::PayCollectedCoins(), 11); }, 21, 0},
          {"pay again", [] { EXPECT_EQ(StoreManager::PayCollectedCoins(), 0); }, 21, 0}}},
        {"a throw of no spin", 10, 0, {{"collect 0", [] { StoreManager::CollectCoins(0); }, 10, 0}}},
        {"a negative count in the save", 10, -50,
         {{"collect 3", [] { StoreManager::CollectCoins(3); }, 10, 3},
          {"land 3", [] { StoreManager::LandCollectedCoins(3); }, 13, 0}}},
        {"a negative count paid", 10, -50,
         {{"pay what waits", [] { EXPECT_EQ(StoreManager::PayCollectedCoins(), 0); }, 10, 0}}},
        {"a count at the limit", 0, INT_MAX - 1,
         {{"collect 5", [] { StoreManager::CollectCoins(5); }, 0, INT_MAX},
          {"pay what waits", [] { EXPECT_EQ(StoreManager::PayCollectedCoins(), INT_MAX); }, INT_MAX, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Prefs::setInt("STORECOINS", c.walletBefore);
        Prefs::setInt(StoreManager::Collected_Coins, c.waitingBefore);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.what);
            step.run();
            EXPECT_EQ(Prefs::getInt("STORECOINS", -1), step.wallet);
            EXPECT_EQ(Prefs::getInt(StoreManager::Collected_Coins, -1), step.waiting);
        }
    }
}

}  // namespace
