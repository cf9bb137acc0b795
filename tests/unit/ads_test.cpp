// The advertising facade: runs counted once per run, the duplicate that removes itself, the
// rating link, and which requests reach the advertising controller.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ads/AdManager.h"
#include "ads/testmenu.h"
#include "platform/Recording.h"
#include "platform/Ads.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Store.h"

namespace {

// One saved progress shared by several runs (each run is a new Engine).
class SharedStore : public StoreBackend {
public:
    // Each Engine owns a wrapper of its own, while the shared pointer keeps the one MemoryStore
    // alive from run to run.
    explicit SharedStore(std::shared_ptr<MemoryStore> s) : s_(std::move(s)) {}
    std::optional<StoreValue> get(const std::string& k) override { return s_->get(k); }
    void set(const std::string& k, const StoreValue& v) override { s_->set(k, v); }
    bool has(const std::string& k) override { return s_->has(k); }

private:
    std::shared_ptr<MemoryStore> s_;
};

GameObject* placeFacade(const std::string& package = "org.twirl.game") {
    GameObject* o = GameObject::create("AdManager");
    o->addComponent<AdsController>();
    o->addComponent<AdManager>().PackageName = package;
    // When a facade already exists, the object returned here is already marked as destroyed; the
    // duplicate test checks just that.
    return o;
}

TEST(AdManagerRuns, SessionCountRisesOncePerRunAndRateClickStartsAtZero) {
    auto saved = std::make_shared<MemoryStore>();
    for (int run = 1; run <= 3; ++run) {
        // A new Engine in each pass acts as a new start of the game, with only the saved store
        // carried over.
        Engine engine;
        engine.setStore(std::make_unique<SharedStore>(saved));
        engine.registerScene(0, "Menu", [] { placeFacade(); });
        engine.loadScene(0);
        engine.step();
        engine.loadScene(0);  // the menu again: its copy of the facade removes itself
        engine.step();
        // The menu is loaded twice per run but counted once, so the values are 1, 2, 3 and not 2,
        // 4, 6.
        EXPECT_EQ(Prefs::getInt("sessioncount"), run);
        EXPECT_EQ(Prefs::getInt("Rateclick"), 0);
        // The value 0 alone need not prove that anything was stored, so the key itself is checked
        // too.
        EXPECT_TRUE(Prefs::hasKey("Rateclick"));
    }
}

class AdManagerTest : public ::testing::Test {
protected:
    AdManagerTest() {
        // A host left in the environment would change the links the tests expect.
        unsetenv("TWIRL_STORE_HOST");
        // The members are initialised before this body runs, so the engine already exists when the
        // facade is placed.
        facade = placeFacade();
        // Drops the lines logged during set-up, so that a test sees only its own.
        Log::take();
    }
    // The variable belongs to the whole process and would otherwise reach the tests that follow.
    ~AdManagerTest() override { unsetenv("TWIRL_STORE_HOST"); }
    // Must stay above links, which is built from it: members are initialised in the order they are
    // declared.
    Engine engine;
    RecordingLinks& links = recordLinks(engine);
    GameObject* facade = nullptr;
};

TEST_F(AdManagerTest, DuplicateFacadeRemovesItselfAndTouchesNoKey) {
    // Values that a second set-up would disturb: a counted run would turn 7 into 8, and a fresh
    // start would put Rateclick back to 0.
    Prefs::setInt("sessioncount", 7);
    Prefs::setInt("Rateclick", 1);
    GameObject* second = placeFacade();
    EXPECT_TRUE(second->destroyed());
    EXPECT_EQ(AdManager::Instance(), facade->getComponent<AdManager>());
    EXPECT_EQ(Prefs::getInt("sessioncount"), 7);
    EXPECT_EQ(Prefs::getInt("Rateclick"), 1);
    EXPECT_TRUE(facade->keptAcrossScenes());
}

TEST_F(AdManagerTest, RateUsOpensTheStorePageEachTimeAndRemembersTheClick) {
    AdManager::Instance()->RateUS();
    AdManager::Instance()->RateUS();
    EXPECT_EQ(links.take(),
              (std::vector<std::string>{"https://store.invalid/store/apps/details?id=org.twirl.game",
                                        "https://store.invalid/store/apps/details?id=org.twirl.game"}));
    // Rateclick is a mark and not a counter: two clicks leave it at 1.
    EXPECT_EQ(Prefs::getInt("Rateclick"), 1);
}

TEST_F(AdManagerTest, RateUsTakesTheHostFromTheSettingAndThePackageAsItIs) {
    // The facade was placed before this line, so the test passes only if the host is looked up
    // later than that.
    setenv("TWIRL_STORE_HOST", "apps.example", 1);
    AdManager::Instance()->PackageName = "";
    AdManager::Instance()->RateUS();
    EXPECT_EQ(links.take(), (std::vector<std::string>{"https://apps.example/store/apps/details?id="}));
    EXPECT_EQ(Prefs::getInt("Rateclick"), 1);
}

TEST_F(AdManagerTest, OnlyTheRewardedVideoAndTheBannerRemovalReachTheController) {
    AdsController* ads = AdsController::Instance();
    AdManager* am = AdManager::Instance();
    am->ShowInterstitial();
    am->RequestInterstitial();
    am->ShowBanner();
    am->RequestRewarded();
    am->RequestBanner();
    am->OnRewardedEarned();
    am->ShowMoregames();
    am->HideBanner();  // no banner: nothing asked
    // Comparing the whole list also fails if one of the other calls begins to reach the
    // controller.
    EXPECT_EQ(ads->requests(), (std::vector<std::string>{"load rewarded"}));
    EXPECT_TRUE(Log::take().empty());
    am->ShowRewarded();
    EXPECT_EQ(ads->rewardedShown(), 1);
    EXPECT_TRUE(ads->rewardedLoaded());  // the next one is loaded in advance
    // The banner is put up on the controller itself, because the facade's ShowBanner asked for
    // nothing above and HideBanner needs one to remove.
    ads->showBanner();
    am->HideBanner();
    EXPECT_EQ(ads->bannersDestroyed(), 1);
    EXPECT_FALSE(ads->hasBanner());
}

TEST_F(AdManagerTest, TestScreenAsksForTheBannerOnItsFirstFrameAndShowsTheRewardedVideo) {
    auto& screen = GameObject::create("test")->addComponent<testmenu>();
    // One step gives the new screen its first frame before its methods are called.
    engine.step();
    screen.Showmainad();
    screen.showrewardad();
    EXPECT_EQ(AdsController::Instance()->rewardedShown(), 1);
    EXPECT_TRUE(Log::take().empty());
}

}  // namespace
