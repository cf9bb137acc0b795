#pragma once
// --timedemo: plays a script like --script, but draws and presents every step's frame offscreen
// as fast as it can and times each one; the last line printed sums them up:
//   timedemo: F frames, median M ms, p95 P ms, cpu C ms/frame, renderer NAME
// where cpu is the process's processor time over all its threads (a GL driver that draws on the
// CPU spreads a frame over many), per frame.
#include <iosfwd>
#include <string>
#include <vector>

#include "app/Options.h"

// Wall and processor time of frames.
class FrameTimes {
public:
    template <class Frame>
    void time(Frame&& frame) {
        const Clocks start = now();
        frame();
        const Clocks end = now();
        wallMs_.push_back(end.wallMs - start.wallMs);
        cpuMs_ += end.cpuMs - start.cpuMs;
    }
    std::size_t count() const { return wallMs_.size(); }
    // "F frames, median M ms, p95 P ms, cpu C ms/frame"
    std::string summary() const;

private:
    struct Clocks {
        double wallMs, cpuMs;
    };
    static Clocks now();
    std::vector<double> wallMs_;
    double cpuMs_ = 0;
};

int runTimedemo(const Options& options, std::ostream& out, std::ostream& err);
