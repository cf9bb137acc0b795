// Every way the game ends is a quit: collected coins that are still waiting reach the wallet,
// and progress.db alone holds the progress afterwards (no write-ahead log left to copy).
#include <gtest/gtest.h>

#include <filesystem>

#include "game_process.h"
#include "platform/Engine.h"
#include "platform/store/sqlite/SqliteStore.h"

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

}  // namespace
