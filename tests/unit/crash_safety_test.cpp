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
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "platform/Engine.h"
#include "platform/Format.h"
#include "platform/Log.h"
#include "platform/store/sqlite/SqliteStore.h"

namespace {

namespace fs = std::filesystem;

std::string valueText(const StoreValue& v) {
    if (auto* i = std::get_if<std::int32_t>(&v)) return "int " + std::to_string(*i);
    if (auto* f = std::get_if<float>(&v)) return "float " + toText(*f);
    return "string " + std::get<std::string>(v);
}

// A script that plays and writes keys of every kind as it goes: every fourth run plays throws in
// the game scene, the others start on the splash like a player (the cheaper start keeps the
// 200 runs short).
std::string crashScript(int round) {
    std::ostringstream s;
    if (round % 4 == 0) s << "start InGame\n";
    for (int i = 0; i < 400; ++i) {
        s << "set crash.int." << i % 5 << " int " << round * 100000 + i << "\n";
        s << "set crash.float." << i % 3 << " float " << (i * 0.25f) << "\n";
        s << "set crash.string." << i % 4 << " string value-" << i << "\n";
        if (i % 40 == 0) s << "drag 600 300 600 1000 8\nup\nwait 0.3\n";
        s << "frames 1\n";
    }
    return s.str();
}

struct Child {
    pid_t pid;
    int readFd;
};

Child startGame(const std::string& script, const std::string& dataDir) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        std::string fd = std::to_string(fds[1]);
        execl(TWIRL_BINARY, TWIRL_BINARY, "--script", script.c_str(), "--data-dir", dataDir.c_str(),
              "--report-writes", fd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    return {pid, fds[0]};
}

std::string readAll(int fd) {
    std::string out;
    char buf[65536];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, std::size_t(n));
    close(fd);
    return out;
}

std::string readUntilFirstWrite(int fd) {
    std::string out;
    char buf[4096];
    for (int waited = 0; waited < 20000 && out.find('\n') == std::string::npos;) {
        struct pollfd p {fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) {
            waited += 50;
            continue;
        }
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, std::size_t(n));
    }
    return out;
}

TEST(CrashSafety, EveryCompletedWriteSurvivesAKillAtARandomMoment) {
    std::mt19937 rng(20261222);
    fs::path base = fs::temp_directory_path() / ("twirl-crash-" + std::to_string(getpid()));
    fs::create_directories(base);
    int killedMidRun = 0;
    std::size_t checkedWrites = 0;
    for (int round = 0; round < 200; ++round) {
        fs::path dir = base / std::to_string(round);
        fs::create_directories(dir);
        std::string script = (dir / "play.twirl").string();
        std::ofstream(script) << crashScript(round);

        Child child = startGame(script, (dir / "data").string());
        // The kill comes at a random moment after the game has begun writing (start-up takes
        // longer under the sanitizers than the span of the writes).
        std::string report = readUntilFirstWrite(child.readFd);
        std::uniform_int_distribution<int> delay(0, 80);
        std::this_thread::sleep_for(std::chrono::milliseconds(delay(rng)));
        kill(child.pid, SIGKILL);
        report += readAll(child.readFd);
        int status = 0;
        waitpid(child.pid, &status, 0);
        if (WIFSIGNALED(status)) ++killedMidRun;

        // What the child says it wrote: the last completed value per key, and the one in flight.
        std::map<std::string, std::string> done, inFlight;
        std::istringstream lines(report);
        std::string line;
        while (std::getline(lines, line)) {
            if (lines.eof()) break;  // a torn last line was not completely reported
            std::istringstream w(line);
            std::string verb, key;
            w >> verb >> key;
            std::string value;
            std::getline(w, value);
            if (!value.empty() && value[0] == ' ') value.erase(0, 1);
            if (verb == "try") inFlight[key] = value;
            if (verb == "set") {
                done[key] = value;
                inFlight.erase(key);
            }
        }

        checkedWrites += done.size();
        Engine engine;
        Log::clear();
        auto store = openProgressStore((dir / "data").string());
        for (auto& l : Log::take())
            ASSERT_NE(l.level, LogLevel::Error) << "round " << round << ": " << l.text;
        for (auto& [key, want] : done) {
            auto got = store->get(key);
            ASSERT_TRUE(got.has_value()) << "round " << round << " lost " << key;
            std::string text = valueText(*got);
            auto flying = inFlight.find(key);
            if (text != want && flying != inFlight.end()) {
                EXPECT_EQ(text, flying->second) << "round " << round << " key " << key;
            } else {
                EXPECT_EQ(text, want) << "round " << round << " key " << key;
            }
        }
        store.reset();
        fs::remove_all(dir);
    }
    fs::remove_all(base);
    // Most rounds must really have been cut short, or the test proves little.
    EXPECT_GT(killedMidRun, 150);
    EXPECT_GT(checkedWrites, 1000u);
    std::printf("%d of 200 runs killed mid-run; %zu keys checked\n", killedMidRun, checkedWrites);
}

}  // namespace
