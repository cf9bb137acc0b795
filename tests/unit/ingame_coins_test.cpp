// The coin award after a collect: how many coins fly, and the wallet receiving exactly the
// throw's spins one second after the award starts, whatever the coins are still doing.
#include "ingame_fixture.h"
#include "play/gamePlayHandler.h"
#include "screens/ResultPage.h"
#include "spinner/spinCheck.h"
#include "store/StoreManager.h"

namespace {

class CoinAward : public InGameTest {
protected:
    int flyingCoins() {
        int n = 0;
        GameObject* canvas = named("gamePlayHandler.canvasObj");
        for (int i = 0; i < canvas->childCount(); ++i)
            if (canvas->child(i)->name() == "FlyingCoin" && !canvas->child(i)->destroyed()) ++n;
        return n;
    }
};

TEST_F(CoinAward, CoinsFlyWithinTwoAndTheCapAndTheWalletGetsEverySpinAfterOneSecond) {
    struct Case {
        int spins, coins;
    } cases[] = {{1, 2}, {10, 10}, {11, 10}, {69, 10}, {70, 20}, {500, 20}, {0, 0}};
    start();
    int wallet = 0;
    for (const Case& c : cases) {
        int before = storedInt("STORECOINS");  // absent (-999999) until the first award
        spinCheck::Instance->spinsCountValue = c.spins;
        ResultPage::Instance->collect();
        EXPECT_EQ(gamePlayHandler::Instance->bonusCoins, 0) << c.spins;
        EXPECT_EQ(flyingCoins(), c.coins) << c.spins;
        steps(59);
        EXPECT_EQ(storedInt("STORECOINS"), before) << c.spins;
        steps(1);
        wallet += c.spins;
        EXPECT_EQ(storedInt("STORECOINS"), c.spins > 0 ? wallet : before) << c.spins;
        EXPECT_EQ(findLabel(*named("gamePlayHandler.coinsTxt"))->text(), std::to_string(wallet));
        steps(30);  // every coin has landed (at most 1 s of flight) and gone
        EXPECT_EQ(flyingCoins(), 0) << c.spins;
        int coinSounds = 0;
        for (auto& s : takeSoundStarts())
            if (s.clip == "CoinScore1" || s.clip == "CoinScore2") ++coinSounds;
        EXPECT_EQ(coinSounds, c.coins) << c.spins;
    }
}

TEST_F(CoinAward, CoinsLandOnTheCoinIcon) {
    start();
    spinCheck::Instance->spinsCountValue = 5;
    ResultPage::Instance->collect();
    GameObject* canvas = named("gamePlayHandler.canvasObj");
    Vec3 target = named("gamePlayHandler.coinImg")->transform().localPosition() + Vec3{25, -20, 0};
    GameObject* coin = nullptr;
    for (int i = 0; i < canvas->childCount(); ++i)
        if (canvas->child(i)->name() == "FlyingCoin") coin = canvas->child(i);
    ASSERT_NE(coin, nullptr);
    Vec3 start = coin->transform().localPosition();
    EXPECT_GE(start.x, -80);
    EXPECT_LE(start.x, 79);
    Ref<GameObject> ref(coin);
    Vec3 last = start;
    for (int i = 0; i < 60 && ref; ++i) {
        last = ref->transform().localPosition();
        steps(1);
    }
    EXPECT_FALSE(ref);  // gone once its flight has ended
    // On its last frame it was almost there (the ease pulls it in at the very end).
    EXPECT_LT(glm::length(last - target), 0.15f * glm::length(start - target));
}

// Coins still on their way when the scene goes (a load of the menu, whatever asked for it) reach
// the wallet all the same: those flying, and those waiting for a popup to close.
TEST_F(CoinAward, LeavingTheSceneBeforeTheAwardLandsPaysIt) {
    start([](StoreBackend& s) { s.set("STORECOINS", std::int32_t(100)); });
    spinCheck::Instance->spinsCountValue = 7;
    ResultPage::Instance->collect();
    steps(20);  // the coins fly
    // and more wait, collected as COLLECT does, as behind a popup
    gamePlayHandler::Instance->bonusCoins = 5;
    StoreManager::CollectCoins(5);
    engine().loadScene("Menu");
    steps(2);
    EXPECT_EQ(storedInt("STORECOINS"), 112);
    steps(120);
    EXPECT_EQ(storedInt("STORECOINS"), 112) << "paid twice";
}

}  // namespace
