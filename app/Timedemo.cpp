/*
 * Runs a script through runScript with two hooks that share local state: one builds, draws and
 * times a frame, the other opens a named phase. Each frame's time goes into the total and into the
 * newest phase, if there is one. The summaries are printed only after the script has succeeded and
 * no draw has failed.
 */
#include "app/Timedemo.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "app/Runner.h"
#include "app/Setup.h"
#include "platform/Engine.h"
#include "platform/backend/sdl/SdlPlatform.h"

FrameTimes::Clocks FrameTimes::now() {
    timespec wall{}, cpu{};
    // Monotonic, so setting the system clock during a run cannot distort a frame's time.
    clock_gettime(CLOCK_MONOTONIC, &wall);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);  // every thread of the process
    return {double(wall.tv_sec) * 1e3 + double(wall.tv_nsec) / 1e6,
            double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6};
}

std::string FrameTimes::summary() const {
    std::vector<double> sorted = wallMs_;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    const double median = n ? sorted[n / 2] : 0;
    // Nearest rank, counted from 1: for 10 frames ceil(9.5) = 10 gives index 9, the slowest, while
    // the median takes index 5. With no frames n is 0, and the guard keeps the index from wrapping
    // below zero.
    const double p95 = n ? sorted[std::size_t(std::ceil(0.95 * double(n))) - 1] : 0;
    const double cpu = n ? cpuMs_ / double(n) : 0;
    char line[160];
    std::snprintf(line, sizeof line, "%zu frames, median %.2f ms, p95 %.2f ms, cpu %.2f ms/frame", n,
                  median, p95, cpu);
    return line;
}

int runTimedemo(const Options& options, std::ostream& out, std::ostream& err) {
    FrameTimes times;
    std::vector<std::pair<std::string, FrameTimes>> phases;
    std::string renderer;
    DrawList list;
    bool drew = true;
    const StepHook drawEachStep = [&](GameSetup& game) {
        SdlPlatform* platform = game.platform();
        if (!platform) return;
        renderer = platform->rendererName();
        const FrameTimes::Clocks start = FrameTimes::now();
        game.engine().buildDrawList(list);
        // The draw stands left of && so that later frames are still drawn after one fails.
        drew = drawCompleteFrame(*platform, list) && drew;
        const FrameTimes::Clocks end = FrameTimes::now();
        times.add(start, end);
        if (!phases.empty()) phases.back().second.add(start, end);
    };
    const PhaseHook startPhase = [&](const std::string& name) { phases.push_back({name, {}}); };
    const int status = runScript(options, out, err, drawEachStep, startPhase);
    if (status != 0) return status;
    if (!drew) {
        err << "twirl: --timedemo could not draw every frame\n";
        return 1;
    }
    for (const auto& [name, phase] : phases) out << "phase " << name << ": " << phase.summary() << "\n";
    out << "timedemo: " << times.summary() << ", renderer " << renderer << "\n";
    out.flush();
    return 0;
}
