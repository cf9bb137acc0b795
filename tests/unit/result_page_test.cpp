// The result page: what it stores when it opens, its labels, and the video bonus.
#include <algorithm>
#include <cmath>

#include "ingame_fixture.h"
#include "play/gamePlayHandler.h"
#include "platform/Banner.h"
#include "screens/ResultPage.h"
#include "spinner/spinCheck.h"

namespace {

// Shortcuts shared by the page tests below: they set the two counters by hand and open the page,
// so a test can choose a throw's result without playing one.
class Result : public InGameTest {
protected:
    std::string label(const std::string& name) { return findLabel(*named(name))->text(); }
    // Keeps just the clip names, in the order the sounds started, so a whole sequence can be
    // compared with a plain list.
    std::vector<std::string> sounds() {
        std::vector<std::string> out;
        for (auto& s : takeSoundStarts()) out.push_back(s.clip);
        return out;
    }
    // Both counters have to be set before Open(): the tests read the labels and the saved values
    // straight after it, with no engine step in between.
    void open(int spins, int total) {
        spinCheck::Instance->spinsCountValue = spins;
        spinCheck::Instance->totalSpinsValue = total;
        ResultPage::Instance->Open();
    }
};

// With nothing saved, 12 spins are also the best so far, so the current, best and collect labels
// agree. The total is a different number, 30, which would expose a label or key fed from the wrong
// counter.
TEST_F(Result, FirstResultStoresTotalBestAndCountAndFillsTheLabels) {
    start();
    open(12, 30);
    EXPECT_EQ(sounds(), (std::vector<std::string>{"BestScore", "Result"}));
    EXPECT_EQ(storedInt("TotalSpins"), 30);
    EXPECT_EQ(storedInt("BestSpins"), 12);
    EXPECT_EQ(storedInt("resultDisplayCount"), 1);
    EXPECT_EQ(gamePlayHandler::resultPageDisplayCount, 1);
    EXPECT_EQ(label("ResultPage.currentSpinsTxt"), "12");
    EXPECT_EQ(label("ResultPage.totalSpinsTxt"), "30");
    EXPECT_EQ(label("ResultPage.bestSpinsTxt"), "12");
    EXPECT_EQ(label("ResultPage.collectCoinsTxt"), "12");
    EXPECT_EQ(label("ResultPage.GlobalRankTxt"), "");
    // No bonus is saved yet, so the page offers 1000 coins, shown in thousands with one decimal.
    EXPECT_EQ(label("ResultPage.videoEarnCoinsTxt"), "Get 1.0 k");
    EXPECT_FALSE(named("gamePlayHandler.playAreaObj")->activeInHierarchy());
    EXPECT_TRUE(named("ResultPage")->activeInHierarchy());
}

// Zero or fewer spins win over the new-best flag, and that flag wins over the tiers 1 to 9, 10 to
// 29 and 30 upward. The cases sit on both sides of each border.
TEST(ResultHeadline, FitsTheThrow) {
    struct Case {
        int spins;
        bool newBest;
        const char* headline;
    } cases[] = {{0, false, "NO SPIN THIS TIME"}, {0, true, "NO SPIN THIS TIME"},
                 {1, true, "NEW BEST!"},          {45, true, "NEW BEST!"},
                 {1, false, "NICE SPIN!"},        {9, false, "NICE SPIN!"},
                 {10, false, "GREAT SPIN!"},      {29, false, "GREAT SPIN!"},
                 {30, false, "AMAZING SPIN!"},    {-3, false, "NO SPIN THIS TIME"}};
    for (const Case& c : cases)
        EXPECT_EQ(ResultPage::headlineFor(c.spins, c.newBest), c.headline) << c.spins << " " << c.newBest;
}

// The title, and the trophy above it for a throw that counted spins (none over a throw of nothing,
// also right after one that had it).
TEST_F(Result, TheHeadlineSaysANewBestAndAThrowOfNothing) {
    // A stored value of -1 stands for a save without a best. In the row 12, 12 the throw equals
    // the best: the headline comes from the tier, not from a record, yet the trophy still shows.
    struct Case {
        int stored, spins;
        const char* headline;
        bool trophy;
    } cases[] = {{-1, 0, "NO SPIN THIS TIME", false}, {-1, 12, "NEW BEST!", true},
                 {12, 0, "NO SPIN THIS TIME", false}, {12, 12, "GREAT SPIN!", true},
                 {40, 35, "AMAZING SPIN!", true}};
    for (const Case& c : cases) {
        // The save is filled before the game starts, and every case starts afresh, so no best
        // carries over from the row before.
        start([&](StoreBackend& s) {
            if (c.stored >= 0) s.set("BestSpins", c.stored);
        });
        open(c.spins, c.spins);
        EXPECT_EQ(label("ResultPage.headlineTxt"), c.headline) << c.stored << " " << c.spins;
        EXPECT_EQ(named("ResultPage.trophyObj")->activeInHierarchy(), c.trophy) << c.spins;
    }
    // A page shown again for another throw follows that throw.
    open(0, 0);
    // The loop's last case, 35 spins, left the trophy showing, so this fails if opening the page
    // can switch it on but not off.
    EXPECT_FALSE(named("ResultPage.trophyObj")->activeInHierarchy());
}

// The comparison is strict: against a stored 12, a throw of 12 or 11 changes nothing and 13
// becomes the best. With no best saved, 0 spins is no record either: the label reads 0, but the
// key stays absent.
TEST_F(Result, OnlyABetterThrowIsANewBest) {
    struct Case {
        int stored, spins;
        bool fanfare;
        int best;
    } cases[] = {{12, 12, false, 12}, {12, 11, false, 12}, {12, 13, true, 13}, {-1, 0, false, 0}};
    for (const Case& c : cases) {
        start([&](StoreBackend& s) {
            if (c.stored >= 0) s.set("BestSpins", c.stored);
        });
        spinCheck::Instance->spinsCountValue = c.spins;
        ResultPage::Instance->Open();
        bool fanfare = false;
        // Collected with |= because the page starts other clips too, and a later one must not
        // clear the flag.
        for (auto& s : takeSoundStarts()) fanfare |= s.clip == "BestScore";
        EXPECT_EQ(fanfare, c.fanfare) << c.spins;
        auto stored = engine().store().get("BestSpins");
        if (c.stored < 0 && c.spins == 0)
            EXPECT_FALSE(stored.has_value());
        else
            EXPECT_EQ(std::get<std::int32_t>(*stored), c.best);
        EXPECT_EQ(findLabel(*Registry::find("ResultPage.bestSpinsTxt"))->text(), std::to_string(c.best));
    }
}

// Opening the page shows the bonus; watching the video pays it and saves the next one, 100 higher
// up to the cap. From 1300 the player gets 1300 and 1400 is saved, while 1500 stays 1500.
TEST_F(Result, VideoBonusPaysTheStoredAmountAndRaisesItUpTo1500) {
    struct Case {
        float stored;  // < 0: absent
        const char* label;
        int paid;
        float next;
    } cases[] = {{-1, "Get 1.0 k", 1000, 1100}, {1300, "Get 1.3 k", 1300, 1400},
                 {1500, "Get 1.5 k", 1500, 1500}, {1100, "Get 1.1 k", 1100, 1200}};
    for (const Case& c : cases) {
        start([&](StoreBackend& s) {
            if (c.stored >= 0) s.set("VideoCoins", c.stored);
        });
        ResultPage::Instance->Open();
        EXPECT_EQ(findLabel(*Registry::find("ResultPage.videoEarnCoinsTxt"))->text(), c.label);
        ResultPage::Instance->watchVideoToEarnCoins();
        // The balance equals the bonus because each case begins without coins. std::get also pins
        // the saved kinds: coins are an int, the bonus is a float.
        EXPECT_EQ(std::get<std::int32_t>(*engine().store().get("STORECOINS")), c.paid);
        EXPECT_EQ(std::get<float>(*engine().store().get("VideoCoins")), c.next);
        EXPECT_EQ(findLabel(*Registry::find("gamePlayHandler.coinsTxt"))->text(), std::to_string(c.paid));
        // The page's label keeps its text until the next opening.
        EXPECT_EQ(findLabel(*Registry::find("ResultPage.videoEarnCoinsTxt"))->text(), c.label);
    }
}

// A bonus the game would never have stored (an edited or damaged save) is read as the nearest
// one it pays, with a warning: never an overflowing or a negative payment.
TEST_F(Result, VideoBonusFromADamagedSaveIsTheNearestOneThatCanBePaid) {
    // Payable bonuses are the hundreds from 1000 to 1500. NaN and negative values become 1000,
    // 1e30 becomes 1500, and 1250, halfway between two steps, goes up to 1300. NaN needs care
    // because every ordered comparison with it is false.
    struct Case {
        float stored;
        int paid;
        float next;
        bool warned;
    } cases[] = {{std::nanf(""), 1000, 1100, true}, {-5, 1000, 1100, true},
                 {1e30f, 1500, 1500, true},         {1250, 1300, 1400, true},
                 {1500, 1500, 1500, false},         {-INFINITY, 1000, 1100, true}};
    for (const Case& c : cases) {
        start([&](StoreBackend& s) { s.set("VideoCoins", c.stored); });
        ResultPage::Instance->Open();
        ResultPage::Instance->watchVideoToEarnCoins();
        EXPECT_EQ(std::get<std::int32_t>(*engine().store().get("STORECOINS")), c.paid) << c.stored;
        EXPECT_EQ(std::get<float>(*engine().store().get("VideoCoins")), c.next) << c.stored;
        bool warned = false;
        for (auto& l : Log::take())
            warned |= l.level == LogLevel::Warning && l.text.find("VideoCoins") != std::string::npos;
        EXPECT_EQ(warned, c.warned) << c.stored;
    }
}

TEST_F(Result, CollectHandsTheSpinsToTheControllerAndResetsTheThrow) {
    start();
    open(12, 12);
    // Drops what opening the page logged, so that lines[0] below is the first line written by
    // collect().
    Log::take();
    ResultPage::Instance->collect();
    std::vector<std::string> lines;
    for (auto& l : Log::take()) lines.push_back(l.text);
    // An assertion that ends the test here, since lines[0] would read past the end of an empty
    // list.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "collect btn click popType=0");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "---- gameplayHandler resetGameplay"), lines.end());
    EXPECT_EQ(gamePlayHandler::Instance->bonusCoins, 0);  // handed to the award at once
    EXPECT_FALSE(named("ResultPage")->activeInHierarchy());
    EXPECT_TRUE(named("gamePlayHandler.playAreaObj")->activeInHierarchy());
    // The throw's counter is back at 0, so the spins just collected do not count towards the next
    // throw.
    EXPECT_EQ(spinCheck::Instance->spinsCountValue, 0);
}

}  // namespace

namespace {
// A share's short notice never pushes aside a lasting one (progress that cannot be saved); with
// none up it shows and goes again.
TEST_F(Result, AShareNoticeLeavesALastingNoticeAlone) {
    start();
    open(7, 7);
    ResultPage::Instance->shareClick();
    ASSERT_NE(Banner::current(), nullptr);
    EXPECT_EQ(Banner::current()->headline->text(), "Cannot share") << "no data folder in this run";
    // 200 steps are about 3.3 seconds at 60 steps a second, longer than the short notice stays up.
    // Its object is then switched off, but current() still returns it.
    for (int i = 0; i < 200; ++i) engine().step();
    EXPECT_FALSE(Banner::current()->gameObject().activeSelf());

    // The 0 as last argument makes this banner a lasting one: it is still up after the 200 steps
    // below.
    Banner::show("Progress cannot be saved", "The folder is read-only.", BannerStyle{}, 0);
    ResultPage::Instance->shareClick();
    // Two things could go wrong here: the share could replace the text at once, or it could leave
    // the text and still start a countdown that hides the banner. The steps that follow catch the
    // second.
    EXPECT_EQ(Banner::current()->headline->text(), "Progress cannot be saved");
    for (int i = 0; i < 200; ++i) engine().step();
    EXPECT_TRUE(Banner::current()->gameObject().activeSelf());
}
}  // namespace
