#pragma once
// --timedemo: plays a script like --script, but draws and presents every step's frame offscreen
// as fast as it can and times each one; the last line printed sums them up:
//   timedemo: F frames, median M ms, p95 P ms, cpu C ms/frame, renderer NAME
// where cpu is the process's processor time over all its threads (a GL driver that draws on the
// CPU spreads a frame over many), per frame. Before it, each `phase NAME` of the script gets a
// line of the frames from there to the next phase (or the end):
//   phase NAME: F frames, median M ms, p95 P ms, cpu C ms/frame
#include <iosfwd>
#include <string>
#include <vector>

#include "app/Options.h"

// Wall and processor time of frames.
class FrameTimes {
public:
    struct Clocks {
        double wallMs, cpuMs;
    };
    static Clocks now();
    template <class Frame>
    void time(Frame&& frame) {
        const Clocks start = now();
        frame();
        add(start, now());
    }
    // One frame that ran from `start` to `end`.
    void add(const Clocks& start, const Clocks& end) {
        wallMs_.push_back(end.wallMs - start.wallMs);
        cpuMs_ += end.cpuMs - start.cpuMs;
    }
    std::size_t count() const { return wallMs_.size(); }
    // "F frames, median M ms, p95 P ms, cpu C ms/frame"
    std::string summary() const;

private:
    std::vector<double> wallMs_;
    double cpuMs_ = 0;
};

int runTimedemo(const Options& options, std::ostream& out, std::ostream& err);
