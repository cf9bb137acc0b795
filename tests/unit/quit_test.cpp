// Every way the game ends is a quit: collected coins that are still waiting reach the wallet,
// and progress.db alone holds the progress afterwards (no write-ahead log left to copy).
#include <gtest/gtest.h>

#include <filesystem>

#include "game_process.h"
#include "platform/Engine.h"
#include "platform/Store.h"
#include "platform/store/sqlite/SqliteStore.h"
#include "scenes/Scenes.h"
#include "screens/BonusSpinnerPop.h"
#include "screens/ResultPage.h"
#include "spinner/spinCheck.h"

namespace {

namespace fs = std::filesystem;
using namespace gameproc;

std::optional<StoreValue> storedValue(const std::string& dataDir, const std::string& key) {
    Engine engine;
    return openProgressStore(dataDir)->get(key);
}

// A throw of 7 spins, collected; then the script marks the moment and waits for a long time.
const char* kCollectThenWait =
    "set showHelp1 string true\n"
    "set showHelp2 string true\n"
    "start InGame\n"
    "drag 550 900 550 400 5\n"
    "up\n"
    "wait 10\n"
    "tap ResultPage.collect\n"
    "frames 10\n"
    "set collected int 1\n"
    "frames 100000000\n";

TEST(Quit, ASignalDuringAScriptPaysTheCollectedCoinsAndLeavesOneFile) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        Folder f("quit");
        std::string script = writeScript(f, "play.twirl", kCollectThenWait);
        Child c = start({{"--script", script, "--data-dir", f / "data"}});
        ASSERT_TRUE(c.waitFor("set collected int 1\n")) << c.err;
        kill(c.pid, sig);
        int status = c.finish();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + sig) << status << c.err;
        EXPECT_NE(c.report.find("set STORECOINS int 7\nend\nquit\n"), std::string::npos) << c.report;
        EXPECT_FALSE(fs::exists(f / "data/progress.db-wal"));
        EXPECT_EQ(storedValue(f / "data", "STORECOINS"), StoreValue(std::int32_t(7)));
    }
}

// The window's loop ends on a signal as on a closed window. Drawn offscreen, so no display is
// needed.
TEST(Quit, TheWindowedGameQuitsOnSigtermWithProgressInOneFile) {
    Folder f("quit-window");
    Child c = start({.args = {"--data-dir", f / "data", "--renderer", "software"},
                     .env = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                             "ASAN_OPTIONS=detect_leaks=0"}});
    bool started = c.waitFor("set sessioncount int 1\n");
    if (!started) {
        c.finish();
        if (c.err.find("window") != std::string::npos || c.err.find("display") != std::string::npos)
            GTEST_SKIP() << "no offscreen window here: " << c.err;
        FAIL() << "the game did not start: " << c.err;
    }
    kill(c.pid, SIGTERM);
    int status = c.finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << c.err;
    EXPECT_NE(c.report.find("quit\nclosed\n"), std::string::npos) << c.report;
    EXPECT_FALSE(fs::exists(f / "data/progress.db-wal"));
    EXPECT_EQ(storedValue(f / "data", "sessioncount"), StoreValue(std::int32_t(1)));
}

// A game killed after COLLECT, before the coins reach the wallet (in the second they fly, or while
// the gift popup holds them), has not lost them: the next start pays them, once. The game that is
// killed runs in a child of the test on the real store, so the kill comes at an exact frame.
TEST(Quit, CoinsCollectedBeforeAKillArePaidAtTheNextStart) {
    struct Case {
        const char* name;
        int shownResults;  // before this one: the second result opens the gift popup
        int framesAfterCollect;
        bool popupUp;
    };
    const std::vector<Case> cases = {
        {"during the award second", 0, 20, false},
        {"with the gift popup up", 1, 120, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder f("kill-collected");
        const std::string data = f / "data";
        pid_t pid = fork();
        if (pid == 0) {
            Engine game;
            game.setStore(openProgressStore(data));
            for (auto [key, value] : {std::pair{"STORECOINS", 100}, {"resultDisplayCount", c.shownResults}})
                Prefs::setInt(key, value);
            Prefs::setString("showHelp1", "true");
            Prefs::setString("showHelp2", "true");
            registerScenes(game);
            game.loadScene("InGame");
            game.step();
            spinCheck::Instance->leftSpins = 14;  // a throw of 7 spins, counted by the next frame
            game.step();
            ResultPage::Instance->Open();
            for (int i = 0; i < 90; ++i) game.step();
            ResultPage::Instance->collect();
            for (int i = 0; i < c.framesAfterCollect; ++i) game.step();
            // Not in the wallet yet, and the popup up where it should be.
            bool asExpected = Prefs::getInt("STORECOINS") == 100 &&
                              BonusSpinnerPop::Instance->gameObject().activeSelf() == c.popupUp;
            if (!asExpected) _exit(3);
            raise(SIGKILL);
            _exit(4);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the game did not reach the kill as planned: " << status;
        std::string next = writeScript(f, "next.twirl",
                                       "start InGame\nget STORECOINS\ntext gamePlayHandler.coinsTxt\n");
        for (int session = 0; session < 2; ++session) {
            Result r = run({.args = {"--script", next, "--data-dir", data}, .reportWrites = false});
            EXPECT_TRUE(r.exited(0)) << r.err;
            EXPECT_EQ(r.out, "STORECOINS = 107\ngamePlayHandler.coinsTxt = \"107\"\n")
                << "paid at the next start, and only once (session " << session << ")";
        }
    }
}

}  // namespace
