// Saved progress survives a kill at any moment: the game plays a script in a child process and is
// killed with SIGKILL at a random time; the store must then open without repair and hold, for
// every key, the last value whose write had completed (or the one being written at the kill).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "platform/Engine.h"
#include "platform/Format.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/UI.h"
#include "platform/store/sqlite/SqliteStore.h"
#include "scenes/Scenes.h"
#include "game_process.h"

namespace {

namespace fs = std::filesystem;

std::string valueText(const StoreValue& v) {
    if (auto* i = std::get_if<std::int32_t>(&v)) return "int " + std::to_string(*i);
    if (auto* f = std::get_if<float>(&v)) return "float " + toText(*f);
    return "string " + std::get<std::string>(v);
}

// A script that plays through the wallet and the shop while it writes keys of every kind: the
// video bonus, purchases (coins and spinner in one go), throws collected into coin awards, and
// enough writes that the log is folded into the file (a checkpoint) during the run as well as at
// its end.
std::string crashScript(int round) {
    std::ostringstream s;
    s << "set showHelp1 string true\nset showHelp2 string true\n"
         "set resultDisplayCount int 11\n"  // no popup falls due in this run
         "set STORECOINS int 1000000\n"
         "start InGame\n";
    int spinner = 2;  // the shop's first entries: 2 and 3 at the first visit, 4 at the second
    for (int i = 0; i < 360; ++i) {
        s << "set crash.int." << i % 5 << " int " << round * 100000 + i << "\n";
        s << "set crash.float." << i % 3 << " float " << (i * 0.25f) << "\n";
        s << "set crash.string." << i % 4 << " string value-" << i << "\n";
        if (i % 40 == 20) {
            s << "tap upgradePage.open\nwait 1.5\ntap upgradePage.watchVideoClick\n";
            for (int n = 0; n < 2 && spinner <= 4; ++n)
                s << "tap spinnerUnlockCheck[" << spinner++ << "].buySpinner\n";
            s << "tap upgradePage.close\nwait 0.5\n";
        }
        if (i % 180 == 90) s << "drag 550 900 550 400 5\nup\nwait 10\ntap ResultPage.collect\nwait 0.5\n";
        s << "frames 1\n";
    }
    return s.str();
}

struct Report {
    std::map<std::string, std::string> done;      // last value that reached the file, per key
    std::map<std::string, std::string> inFlight;  // a single save under way at the kill
    // A transaction under way at the kill: its new values, and what the keys held before.
    std::map<std::string, std::string> groupNew;
    std::map<std::string, std::optional<std::string>> groupOld;
    bool groupCommitted = false;  // its outcome lines had begun
    bool quitStarted = false, closed = false;
    std::vector<std::pair<std::string, std::string>> tries;  // every save asked for, in order
};

Report parse(const std::string& text) {
    Report r;
    bool inGroup = false;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (lines.eof()) break;  // a torn last line was not completely reported
        std::istringstream w(line);
        std::string verb, key, value;
        w >> verb >> key;
        std::getline(w, value);
        if (!value.empty() && value[0] == ' ') value.erase(0, 1);
        if (verb == "begin") {
            inGroup = true;
            r.groupNew.clear();
            r.groupOld.clear();
            r.groupCommitted = false;
        } else if (verb == "end") {
            inGroup = false;
            r.groupNew.clear();
            r.groupOld.clear();
        } else if (verb == "try") {
            r.tries.emplace_back(key, value);
            if (inGroup) {
                if (!r.groupOld.count(key))
                    r.groupOld[key] = r.done.count(key) ? std::optional(r.done[key]) : std::nullopt;
                r.groupNew[key] = value;
            } else {
                r.inFlight[key] = value;
            }
        } else if (verb == "set") {
            r.done[key] = value;
            r.inFlight.erase(key);
            if (inGroup) r.groupCommitted = true;
        } else if (verb == "quit") {
            r.quitStarted = true;
        } else if (verb == "closed") {
            r.closed = true;
        }
    }
    return r;
}

// The stored values of `keys`, as the report writes them ("absent" for none).
std::map<std::string, std::string> valuesOf(const fs::path& dir, const std::set<std::string>& keys,
                                            std::vector<std::string>& errors) {
    std::map<std::string, std::string> out;
    Engine engine;
    Log::clear();
    auto store = openProgressStore(dir.string());
    for (auto& l : Log::take())
        if (l.level == LogLevel::Error) errors.push_back(l.text);
    for (const std::string& key : keys) {
        auto v = store->get(key);
        out[key] = v ? valueText(*v) : "absent";
    }
    return out;
}

using gameproc::Child;

Child startGame(const std::string& script, const std::string& dataDir) {
    return gameproc::start({{"--script", script, "--data-dir", dataDir}});
}

// Every moment of a run is a possible kill: start-up, play (a wallet change, a purchase, a
// checkpoint of the log) and the quit. After each kill the store opens without repair and holds,
// for every key, the last value whose save had completed (or the one being saved); a purchase or
// a wallet change in progress is there entirely or not at all. A run that ended normally leaves
// everything in progress.db alone.
TEST(CrashSafety, EveryCompletedWriteSurvivesAKillAtARandomMoment) {
    std::mt19937 rng(20261222);
    fs::path base = fs::temp_directory_path() / ("twirl-crash-" + std::to_string(getpid()));
    fs::create_directories(base);

    double runSeconds = 0;
    long runLines = 0;
    int killedMidRun = 0, killedAtQuit = 0, ended = 0, inGroup = 0;
    std::size_t checkedWrites = 0;
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        fs::path dir = base / std::to_string(round);
        fs::create_directories(dir);
        std::string script = (dir / "play.twirl").string();
        std::ofstream(script) << crashScript(round);

        auto t0 = std::chrono::steady_clock::now();
        Child child = startGame(script, (dir / "data").string());
        int status = 0;
        if (round == 0) {
            // The first run is not killed: it plays to its end (every tap works) and tells how
            // long a run takes.
            status = child.finish();
            runSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << child.err;
            Report whole = parse(child.report);
            ASSERT_TRUE(whole.closed);
            EXPECT_EQ(whole.done["s4"], "string true") << "not every purchase happened";
            runLines = std::count(child.report.begin(), child.report.end(), '\n');
            EXPECT_GT(runLines, 2000);
        } else {
            if (round % 5 == 2) {
                // Inside a purchase: the coins are charged and the spinner is not yet given.
                child.waitFor("try s3 string true\n");
                std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 300)(rng)));
            } else if (round % 5 == 4) {
                // At the quit: the last writes, the folding of the log into the file, the close.
                child.waitFor("quit\n");
                std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 1000)(rng)));
            } else {
                // Anywhere from the start to the end: after a random share of the saves the whole
                // run reports (so the spread does not depend on how busy the machine is).
                long at = std::uniform_int_distribution<long>(0, runLines)(rng);
                while (std::count(child.report.begin(), child.report.end(), '\n') < at && child.pump(5)) {
                }
            }
            kill(child.pid, SIGKILL);
            status = child.finish();
        }
        Report r = parse(child.report);
        if (WIFSIGNALED(status)) (r.quitStarted ? killedAtQuit : killedMidRun)++;
        if (!r.groupNew.empty()) ++inGroup;

        std::set<std::string> keys;
        for (auto& m : {r.done, r.inFlight, r.groupNew})
            for (auto& [key, value] : m) keys.insert(key);
        std::vector<std::string> errors;
        auto got = valuesOf(dir / "data", keys, errors);
        ASSERT_EQ(errors, std::vector<std::string>{});
        checkedWrites += r.done.size();
        for (auto& [key, want] : r.done) {
            if (r.groupNew.count(key)) continue;  // checked with its transaction below
            auto flying = r.inFlight.find(key);
            if (got[key] != want && flying != r.inFlight.end())
                EXPECT_EQ(got[key], flying->second) << key;
            else
                EXPECT_EQ(got[key], want) << key;
        }
        // A transaction cut short: all of it or none of it.
        if (!r.groupNew.empty()) {
            bool allNew = true, allOld = true;
            for (auto& [key, value] : r.groupNew) {
                allNew = allNew && got[key] == value;
                allOld = allOld && got[key] == r.groupOld[key].value_or("absent");
            }
            EXPECT_TRUE(r.groupCommitted ? allNew : (allNew || allOld))
                << "a transaction is in the file in part";
        }
        // Coins taken if and only if the spinner was given: the balance in the file is one that
        // the game saved at some point; every purchase charged up to that point owns its
        // spinner, and no later one does.
        {
            std::size_t at = r.tries.size();
            for (std::size_t i = r.tries.size(); i-- > 0;)
                if (r.tries[i].first == "STORECOINS" && r.tries[i].second == got["STORECOINS"]) {
                    at = i;
                    break;
                }
            for (std::size_t i = 1; i < r.tries.size(); ++i) {
                const std::string& key = r.tries[i].first;
                if (key.size() < 2 || key[0] != 's' || !std::isdigit(static_cast<unsigned char>(key[1]))) continue;
                bool charged = at != r.tries.size() && at >= i - 1;
                EXPECT_EQ(got[key] == "string true", charged) << key << " with " << got["STORECOINS"];
            }
        }
        // A run that ended: progress.db alone holds everything.
        if (WIFEXITED(status) && r.closed) {
            ++ended;
            std::error_code ec;
            EXPECT_FALSE(fs::exists(dir / "data/progress.db-wal") && fs::file_size(dir / "data/progress.db-wal", ec) > 0);
            fs::create_directories(dir / "copy");
            fs::copy_file(dir / "data/progress.db", dir / "copy/progress.db");
            std::vector<std::string> copyErrors;
            EXPECT_EQ(valuesOf(dir / "copy", keys, copyErrors), got) << "progress.db alone misses some";
        }
        fs::remove_all(dir);
    }
    fs::remove_all(base);
    // The kills must really have come at every stage, or the test proves little. On a busy
    // machine this process reads the report late, so some kills meant for the middle land at the
    // quit and some meant for the quit come after the end: the bounds leave room for that.
    EXPECT_GT(killedMidRun, 15);
    EXPECT_GT(killedAtQuit, 1);
    EXPECT_GT(inGroup, 0);
    EXPECT_GT(checkedWrites, 1000u);
    std::printf("a run takes %.2f s; %d runs killed in play, %d at the quit, %d ended, %d inside a transaction; %zu keys checked\n",
                runSeconds, killedMidRun, killedAtQuit, ended, inGroup, checkedWrites);
}

// A store that ends the process the moment one key is about to be saved: a kill at exactly that
// point, without the luck of timing.
class KillBefore : public StoreBackend {
  public:
    KillBefore(std::unique_ptr<StoreBackend> inner, std::string key) : inner_(std::move(inner)), key_(std::move(key)) {}
    std::optional<StoreValue> get(const std::string& key) override { return inner_->get(key); }
    bool has(const std::string& key) override { return inner_->has(key); }
    void transaction(const std::function<void()>& body) override { inner_->transaction(body); }
    void set(const std::string& key, const StoreValue& value) override {
        if (key == key_) _exit(0);
        inner_->set(key, value);
    }

  private:
    std::unique_ptr<StoreBackend> inner_;
    std::string key_;
};

// Killed between taking the coins and giving the spinner, a purchase has not happened at all.
TEST(CrashSafety, APurchaseCutShortTakesNoCoins) {
    fs::path dir = fs::temp_directory_path() / ("twirl-purchase-" + std::to_string(getpid()));
    fs::remove_all(dir);
    {
        Engine engine;
        openProgressStore(dir.string())->set("STORECOINS", std::int32_t(1000));
    }
    pid_t pid = fork();
    if (pid == 0) {
        Engine engine;
        engine.setStore(std::make_unique<KillBefore>(openProgressStore(dir.string()), "s3"));
        registerScenes(engine);
        engine.loadScene("InGame");
        for (int i = 0; i < 30; ++i) engine.step();
        auto tap = [&](const std::string& name) {
            GameObject* o = Registry::find(name);
            if (!o || !o->activeInHierarchy()) _exit(3);
            engine.tap(*o->getComponent<HitArea>());
            engine.step();
        };
        tap("upgradePage.open");
        for (int i = 0; i < 90; ++i) engine.step();
        tap("spinnerUnlockCheck[3].buySpinner");
        _exit(4);  // the store should have ended the process
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the purchase did not reach the unlock";
    Engine engine;
    auto store = openProgressStore(dir.string());
    EXPECT_EQ(valueText(*store->get("STORECOINS")), "int 1000");
    EXPECT_FALSE(store->has("s3"));
    store.reset();
    fs::remove_all(dir);
}

}  // namespace
