#pragma once
// The loop of a window that shows the game, around the one FrameLoop: it pumps the window's
// events (pointer, keys and wheel turns reach the engine in the step their time falls in), runs
// the due steps and draws, and rests when there is nothing to do.
//   - Pacing: after a frame it rests until the display's next one, so a window whose presenting
//     does not wait for the display (no GPU, a virtual display, some drivers) never draws faster
//     than the display shows. Where vsync holds the loop, there is no rest.
//   - Minimised or hidden: the game pauses where it is (the steps go on from there once it is
//     back, without catching up the time it was away, so a coasting spinner does not jump),
//     nothing is drawn, the sound is silent and the loop waits on the window's events instead
//     of running.
//   - Without the focus the sound fades out over FocusFade::kFadeSeconds and comes back with it;
//     the game plays on.
// The desktop runs it with run(); the browser, whose animation callback paces it and which stops
// calling while its tab is hidden, calls frame() once per callback.
#include <functional>

#include "platform/FrameLoop.h"

class Engine;

class WindowLoop {
public:
    struct Hooks {
        std::function<void()> draw;  // draw one frame
        // Asked after every pump: true ends the run (a signal, the game asking to quit).
        std::function<bool()> stop;
        // Rests for so many seconds (empty: the thread sleeps).
        std::function<void(double)> sleep;
        // Whether closing the window ends the run (a page is closed by its tab instead).
        bool closeQuits = true;
    };
    WindowLoop(Engine& engine, WindowBackend& window, Hooks hooks);

    // What the host does after a frame: nothing, rest this long, or wait this long at most for
    // the window's next event (while it is minimised or hidden).
    struct Rest {
        enum class Kind { None, Sleep, WaitForEvents } kind = Kind::None;
        double seconds = 0;
    };
    // One pass without its rest: the events, the pause and the sound's gain, the due steps and
    // one drawn frame (none while hidden). False once the run should end.
    bool frame(Rest& rest);
    // One pass and its rest; false once the run should end.
    bool runOnce();
    // Until the window is closed or `stop` says so.
    void run();

    FrameLoop& frames() { return loop_; }
    long framesDrawn() const { return drawn_; }

    // How long one wait for events lasts at most while the window is hidden (the stop hook is
    // asked after each).
    static constexpr double kHiddenWait = 0.25;

private:
    Engine& engine_;
    WindowBackend& window_;
    Hooks hooks_;
    FrameLoop loop_;
    FramePacer pacer_;
    FocusFade fade_;
    std::vector<InputEvent> events_;
    long drawn_ = 0;
    bool ticked_ = false;
    double lastTick_ = 0;  // the time of the last frame shown
};
