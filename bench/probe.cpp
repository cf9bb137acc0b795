// Measures the whole game as a process: start-up to the first drawn frame, peak memory of a
// session through all three scenes (played with --timedemo, so that every frame is drawn), and
// the size of the stripped binary. Part of `make bench`. A run of the game that does not end with
// status 0 (a script that stopped early) fails the probe: its figures would measure something else.
//
//   twirl_probe TWIRL_BINARY SESSION_SCRIPT
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

int failedRuns = 0;

// Runs twirl with args; returns the milliseconds from fork to the first-frame byte (or -1), and
// the child's peak resident memory in kB. A run that does not exit with status 0 is counted and
// named on stderr.
double run(const std::string& binary, std::vector<std::string> args, long* maxRssKb) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    args.push_back("--first-frame-fd");
    args.push_back(std::to_string(fds[1]));
    auto t0 = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        std::vector<char*> argv{const_cast<char*>(binary.c_str())};
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    close(fds[1]);
    char byte;
    double ms = -1;
    if (read(fds[0], &byte, 1) == 1)
        ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    close(fds[0]);
    int status = 0;
    struct rusage ru {};
    wait4(pid, &status, 0, &ru);
    if (maxRssKb) *maxRssKb = ru.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ++failedRuns;
        std::string line = binary;
        for (const std::string& a : args) line += " " + a;
        std::fprintf(stderr, "twirl_probe: this run failed (%s %d): %s\n",
                     WIFEXITED(status) ? "status" : "signal",
                     WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status), line.c_str());
    }
    return ms;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: twirl_probe TWIRL_BINARY SESSION_SCRIPT\n");
        return 2;
    }
    std::string twirl = argv[1], session = argv[2];
    std::string dir = "/tmp/twirl-probe-" + std::to_string(getpid());
    std::string splash = dir + "-splash.twirl", ingame = dir + "-ingame.twirl";
    std::ofstream(splash) << "frames 1\n";
    std::ofstream(ingame) << "start InGame\n";

    // With the renderer the game picks (auto) and with SDL's software renderer.
    for (const char* renderer : {"auto", "software"}) {
        std::vector<double> a, b;
        for (int i = 0; i < 7; ++i) {
            a.push_back(run(twirl, {"--script", splash, "--render", "--renderer", renderer}, nullptr));
            b.push_back(run(twirl, {"--script", ingame, "--render", "--renderer", renderer}, nullptr));
        }
        std::printf("startup_to_splash_frame_ms[%s] %.1f\n", renderer, median(a));
        std::printf("startup_to_ingame_frame_ms[%s] %.1f\n", renderer, median(b));
        long rss = 0;
        run(twirl, {"--timedemo", session, "--renderer", renderer, "--data-dir", dir + "-data"}, &rss);
        std::filesystem::remove_all(dir + "-data");
        std::printf("session_60s_max_rss_mb[%s] %.1f\n", renderer, rss / 1024.0);
    }
    // Headless: the same session, nothing drawn.
    long headlessRss = 0;
    run(twirl, {"--script", session, "--data-dir", dir + "-data"}, &headlessRss);
    std::printf("session_60s_max_rss_mb[headless] %.1f\n", headlessRss / 1024.0);

    std::string stripped = dir + "-twirl-stripped";
    pid_t pid = fork();
    if (pid == 0) {
        execlp("strip", "strip", "-o", stripped.c_str(), twirl.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        struct stat st {};
        stat(stripped.c_str(), &st);
        std::printf("stripped_binary_mb %.2f\n", st.st_size / (1024.0 * 1024.0));
    }
    std::remove(stripped.c_str());
    std::remove(splash.c_str());
    std::remove(ingame.c_str());
    std::filesystem::remove_all(dir + "-data");
    if (failedRuns > 0) {
        std::fprintf(stderr, "twirl_probe: %d runs of the game failed; the figures above are void\n",
                     failedRuns);
        return 1;
    }
    return 0;
}
