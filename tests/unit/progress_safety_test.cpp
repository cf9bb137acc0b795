// The whole game against the real store in the ways a player's progress can slip away: a second
// copy on the same folder, a save that can be read but not written, one that cannot be read, a
// full disk. The game runs as a child process; the permission cases run as an unprivileged user,
// since root ignores file permissions.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "game_process.h"
#include "platform/Engine.h"
#include "platform/store/sqlite/SqliteStore.h"

namespace {

namespace fs = std::filesystem;
using namespace gameproc;

// Names and bytes of everything in a folder, to show that nothing was touched.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::error_code ec;
        out[e.path().filename().string()] =
            fs::is_regular_file(e.path(), ec) ? readFile(e.path()) : std::string("<not a file>");
    }
    return out;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// The game's stderr without the sanitizers' or drivers' chatter: the lines it writes itself.
std::vector<std::string> gameLines(const std::string& err) {
    std::vector<std::string> out;
    for (auto& l : lines(err))
        if (l.starts_with("error: ") || l.starts_with("warning: ") || l.starts_with("twirl") ||
            l.starts_with("Twirl"))
            out.push_back(l);
    return out;
}

// A data folder holding a save with coins and a second spinner, owned by `owner`.
void makeSave(const Folder& f, const std::string& dir, uid_t owner) {
    std::string script = writeScript(f, "save.twirl",
                                     "set STORECOINS int 500\nset s2 string true\n"
                                     "set showHelp1 string true\nset showHelp2 string true\n");
    Result r = run({.args = {"--script", script, "--data-dir", dir}, .reportWrites = false});
    ASSERT_TRUE(r.exited(0)) << r.err;
    for (const auto& e : fs::recursive_directory_iterator(dir)) (void)chown(e.path().c_str(), owner, owner);
    (void)chown(dir.c_str(), owner, owner);
    fs::remove(dir + "/twirl.log");
}

TEST(SecondCopy, IsRefusedInOneLineAndTouchesNothing) {
    Folder f("second-copy");
    const std::string data = f / "data";
    // The first copy plays into the game scene, then stands still.
    std::string first = writeScript(f, "first.twirl",
                                    "set STORECOINS int 1500000\nstart InGame\nframes 60\nset mark int 1\n"
                                    "frames 100000000\n");
    Child running = start({{"--script", first, "--data-dir", data}});
    ASSERT_TRUE(running.waitFor("set mark int 1\n")) << running.err;
    kill(running.pid, SIGSTOP);  // it keeps the folder locked and changes nothing meanwhile
    auto before = snapshot(data);
    before.erase("twirl.log");  // the first copy's own log

    std::string second = writeScript(f, "second.twirl", "set STORECOINS int 1\nget STORECOINS\n");
    for (auto args : {std::vector<std::string>{"--script", second, "--data-dir", data},
                      std::vector<std::string>{"--data-dir", data}}) {
        Result r = run({.args = args, .env = {"SDL_VIDEODRIVER=offscreen", "ASAN_OPTIONS=detect_leaks=0"}});
        EXPECT_TRUE(r.exited(1)) << r.status;
        EXPECT_EQ(gameLines(r.err),
                  std::vector<std::string>{"Twirl is already running with the data folder " + data});
        EXPECT_EQ(r.report, "");
        auto now = snapshot(data);
        now.erase("twirl.log");
        EXPECT_TRUE(now == before) << "the second copy changed the folder";
    }

    // The lock goes with the process, also when it is killed: the next start plays.
    kill(running.pid, SIGKILL);
    kill(running.pid, SIGCONT);
    running.finish();
    Result next = run({{"--script", second, "--data-dir", data}});
    EXPECT_TRUE(next.exited(0)) << next.err;
    Engine engine;
    EXPECT_EQ(openProgressStore(data)->get("STORECOINS"), StoreValue(std::int32_t(1)));
}

// Two copies started together on an empty folder: one plays, the other is refused; the one that
// plays keeps everything it saved.
TEST(SecondCopy, OfTwoStartedTogetherOnePlaysAndLosesNothing) {
    for (int trial = 0; trial < 5; ++trial) {
        Folder f("two-copies");
        const std::string data = f / "data";
        std::string script = writeScript(f, "play.twirl",
                                         "set showHelp1 string true\nset showHelp2 string true\n"
                                         "start InGame\n"
                                         "drag 550 900 550 400 5\nup\nwait 10\n"
                                         "tap ResultPage.watchVideoToEarnCoins\ntap ResultPage.collect\nwait 2\n");
        Child a = start({{"--script", script, "--data-dir", data}});
        Child b = start({{"--script", script, "--data-dir", data}});
        int sa = a.finish(), sb = b.finish();
        std::vector<int> codes = {WIFEXITED(sa) ? WEXITSTATUS(sa) : -1, WIFEXITED(sb) ? WEXITSTATUS(sb) : -1};
        std::sort(codes.begin(), codes.end());
        ASSERT_EQ(codes, (std::vector<int>{0, 1})) << a.err << b.err;
        Engine engine;
        auto store = openProgressStore(data);
        EXPECT_EQ(store->get("STORECOINS"), StoreValue(std::int32_t(1000 + 7))) << "trial " << trial;
        for (const auto& e : fs::directory_iterator(data))
            EXPECT_FALSE(e.path().filename().string().starts_with("progress.db.corrupt"))
                << "a fresh save was moved aside";
    }
}

// Runs `script` on a save that the unprivileged user cannot write in some way, as that user.
struct Unwritable {
    const char* name;
    std::function<void(const std::string& dir)> spoil;
    bool readable;  // the save's values can still be played with
    const char* why;  // in the player's line
};

std::optional<uid_t> permissionUser() {
    if (auto u = unprivileged()) {
        if (canDropTo(*u)) return u;
        return std::nullopt;
    }
    return geteuid();
}

TEST(UnwritableSave, IsPlayedWithItsValuesOrFreshAndThePlayerIsTold) {
    auto user = permissionUser();
    if (!user) GTEST_SKIP() << "running as root, and the game cannot run as an unprivileged user here "
                               "(dropping to nobody is refused); as root, file permissions would not apply";
    const std::vector<Unwritable> cases = {
        {"read-only file", [](const std::string& d) { chmod((d + "/progress.db").c_str(), 0444); }, true,
         "the save file progress.db is read-only"},
        {"read-only folder", [](const std::string& d) { chmod(d.c_str(), 0555); }, true,
         "the data folder"},
        {"unreadable file", [](const std::string& d) { chmod((d + "/progress.db").c_str(), 0); }, false,
         "cannot be read"},
        {"log is a folder", [](const std::string& d) { fs::create_directory(d + "/progress.db-wal"); }, true,
         "progress.db-wal is not a file"},
        {"symlink loop",
         [](const std::string& d) {
             fs::remove(d + "/progress.db");
             fs::create_symlink("progress.db", d + "/progress.db");
         },
         false, "Too many levels of symbolic links"},
    };
    const std::string script =
        "start InGame\n"
        "get STORECOINS\n"
        "get s2\n"
        "text gamePlayHandler.coinsTxt\n"
        "shown Banner\n"
        "text Banner.headline\n"
        "drag 550 900 550 400 5\nup\nwait 10\ntap ResultPage.collect\nwait 1.1\n"
        "get STORECOINS\n"
        "text gamePlayHandler.coinsTxt\n"
        "shown Banner\n";
    for (const Unwritable& c : cases) {
        SCOPED_TRACE(c.name);
        Folder f("unwritable");
        const std::string data = f / "data";
        makeSave(f, data, *user);
        c.spoil(data);
        auto before = snapshot(data);
        std::string path = writeScript(f, "play.twirl", script);
        Result r = run({.args = {"--script", path, "--data-dir", data}, .reportWrites = false, .uid = user});
        EXPECT_TRUE(r.exited(0)) << r.err;
        // The game plays on what the save holds (or from the start), the banner says so over the
        // scene and stays, and the throw's coins count in the run.
        const std::string coins = c.readable ? "500" : "0", after = c.readable ? "507" : "7";
        EXPECT_EQ(r.out, std::string(c.readable ? "STORECOINS = 500\n" : "STORECOINS absent\n") +
                             (c.readable ? "s2 = \"true\"\n" : "s2 absent\n") +
                             "gamePlayHandler.coinsTxt = \"" + coins + "\"\n"
                             "Banner shown\n"
                             "Banner.headline = \"" +
                             (c.readable ? "Progress cannot be saved" : "Progress cannot be loaded or saved") +
                             "\"\n"
                             "STORECOINS = " + after + "\n"
                             "gamePlayHandler.coinsTxt = \"" + after + "\"\n"
                             "Banner shown\n");
        // The terminal gets the player's line, once.
        std::vector<std::string> said = gameLines(r.err);
        ASSERT_EQ(said.size(), 1u) << r.err;
        EXPECT_TRUE(said[0].starts_with(c.readable ? "error: Progress cannot be saved: "
                                                   : "error: Progress cannot be loaded or saved: "))
            << said[0];
        EXPECT_NE(said[0].find(c.why), std::string::npos) << said[0];
        // Nothing was written or made beside the save (the game's own log aside).
        chmod(data.c_str(), 0755);
        auto now = snapshot(data);
        now.erase("twirl.log");
        before.erase("twirl.log");
        EXPECT_TRUE(now == before) << "the save's folder changed";
    }
}

// A read-only save used to leave a read-only index file (-shm) beside it, and once the file was
// writable again every later session was thrown away. Now the read-only run leaves nothing, and
// the sessions after it are saved.
TEST(UnwritableSave, OnceWritableAgainEveryLaterSessionIsSaved) {
    auto user = permissionUser();
    if (!user) GTEST_SKIP() << "running as root, and the game cannot run as an unprivileged user here "
                               "(dropping to nobody is refused); as root, file permissions would not apply";
    Folder f("writable-again");
    const std::string data = f / "data";
    makeSave(f, data, *user);
    std::string add = writeScript(f, "add.twirl", "get STORECOINS\nget VideoCoins\n");
    chmod((data + "/progress.db").c_str(), 0444);
    Result ro = run({.args = {"--script", add, "--data-dir", data}, .reportWrites = false, .uid = user});
    EXPECT_TRUE(ro.exited(0)) << ro.err;
    EXPECT_FALSE(fs::exists(data + "/progress.db-shm"));
    EXPECT_FALSE(fs::exists(data + "/progress.db-wal"));
    chmod((data + "/progress.db").c_str(), 0644);
    // Three sessions that each earn a bonus through the wallet; each finds the last one's coins.
    std::string bonus = writeScript(f, "bonus.twirl",
                                    "start InGame\ndrag 550 900 550 880 1\nup\nwait 6.5\n"
                                    "tap ResultPage.watchVideoToEarnCoins\nget STORECOINS\n");
    int expected = 500;
    for (int session = 0; session < 3; ++session) {
        Result r = run({.args = {"--script", bonus, "--data-dir", data}, .reportWrites = false, .uid = user});
        EXPECT_TRUE(r.exited(0)) << r.err;
        expected += 1000 + 100 * session;
        EXPECT_EQ(r.out, "STORECOINS = " + std::to_string(expected) + "\n") << "session " << session;
        EXPECT_EQ(gameLines(r.err), std::vector<std::string>{}) << "session " << session;
    }
}

// A full disk at the start: the save is read and played, the player is told, nothing is lost.
// The file-size limit makes every write fail as on a full disk, with no special file system.
TEST(FullDisk, TheSaveIsPlayedWithItsValuesAndThePlayerIsTold) {
    Folder f("full-disk");
    const std::string data = f / "data";
    makeSave(f, data, geteuid());
    const auto bytes = readFile(data + "/progress.db");
    std::string script = writeScript(f, "play.twirl",
                                     "start InGame\nget STORECOINS\ntext Banner.headline\n"
                                     "drag 550 900 550 880 1\nup\nwait 6.5\n"
                                     "tap ResultPage.watchVideoToEarnCoins\nget STORECOINS\n");
    Result r = run({.args = {"--script", script, "--data-dir", data}, .reportWrites = false,
                    .fileSizeLimit = 0});
    EXPECT_TRUE(r.exited(0)) << r.err;
    EXPECT_EQ(r.out, "STORECOINS = 500\nBanner.headline = \"Progress cannot be saved\"\nSTORECOINS = 1500\n");
    std::vector<std::string> said = gameLines(r.err);
    ASSERT_EQ(said.size(), 1u) << r.err;
    EXPECT_TRUE(said[0].starts_with("error: Progress cannot be saved: the save file progress.db cannot be written"))
        << said[0];
    EXPECT_EQ(readFile(data + "/progress.db"), bytes);
}

// The disk fills up during play: the player is told at once, the values wait in memory and count
// in the run, and reach the file once there is room again (here: at the quit, after the limit).
TEST(FullDisk, DuringPlayTheValuesWaitAndThePlayerIsTold) {
    Folder f("filling-disk");
    const std::string data = f / "data";
    makeSave(f, data, geteuid());
    const std::string big(200'000, 'x');
    std::string script = writeScript(f, "play.twirl",
                                     "start InGame\nset filler string " + big + "\nshown Banner\n"
                                     "text Banner.headline\nget STORECOINS\n");
    auto limit = std::max<std::uintmax_t>(fs::file_size(data + "/progress.db"), 64 * 1024);
    Result r = run({.args = {"--script", script, "--data-dir", data}, .fileSizeLimit = rlim_t(limit)});
    EXPECT_TRUE(r.exited(0)) << r.err;
    EXPECT_EQ(r.out, "Banner shown\nBanner.headline = \"Progress cannot be saved\"\nSTORECOINS = 500\n");
    EXPECT_NE(r.report.find("kept filler string"), std::string::npos) << r.report;
    EXPECT_EQ(r.report.find("set filler"), std::string::npos) << "reported as saved";
    std::vector<std::string> said = gameLines(r.err);
    EXPECT_EQ(said.size(), 2u) << r.err;  // the player's line, and what could not be saved at the end
    Engine engine;
    EXPECT_FALSE(openProgressStore(data)->has("filler"));
    EXPECT_EQ(openProgressStore(data)->get("STORECOINS"), StoreValue(std::int32_t(500)));
}

}  // namespace
