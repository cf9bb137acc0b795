#pragma once
// The one frame loop of every host that shows the game (the desktop window, the browser page).
// The host feeds it the input events it has pumped and calls tick(now) once per displayed frame;
// the loop runs the fixed 60 Hz steps that are due, each with the events whose time falls in it,
// then draws one frame. The scripted runner and --timedemo step the engine themselves.
//
// Time: `now` and event times are seconds on the host's one clock (any origin).
//
// Input: feed(event) with event.time set to when the event was stamped. Events that share one
// time (the host pumped them together, as SDL does once per frame) are a batch: its events are
// spread evenly over the time since the previous pump (the previous tick or the previous batch),
// the moves of a batch that are not separated by a press or release count as one, and between two
// positions the pointer is interpolated. So a slow frame that delivers a swipe as one batch gives
// each step it covers its share of the movement, and a throw is the same at any frame rate.
// Two rules keep a swipe whole whatever the phase of the host's frames against the steps: a
// movement that starts from rest is taken as begun half a step before the first step that sees
// it at the latest (so that step never sees a sliver of it), and a release waits for the next
// step after a press or a move delivered in the same step (so every position of a held pointer
// is seen by a step while it is held).
//
// Drawing: the `draw` hook, once per tick after the steps (not while paused).
// Pausing: setPaused(true, now) when the window is hidden; no steps and no drawing until
// setPaused(false, now), after which the game goes on where it left off (the paused time is not
// caught up, so nothing jumps). Events fed while paused are dropped, except a quit.
// Quitting: a Quit event makes quitRequested() true and tick() return false at once; the host
// then ends the run (the loop does not call anything for it).
#include <functional>
#include <vector>

#include "platform/Backend.h"

class Engine;

class FrameLoop {
public:
    struct Hooks {
        std::function<void()> draw;                     // draw one frame (may be empty)
        std::function<void(const InputEvent&)> other;   // events other than pointer and quit,
                                                        // in the step their time falls in
    };
    FrameLoop(Engine& engine, Hooks hooks);

    void feed(const InputEvent& event);
    // Runs the due steps and draws; false once a quit has been fed (nothing runs then).
    bool tick(double now);

    void setPaused(bool paused, double now);
    bool paused() const { return paused_; }
    bool quitRequested() const { return quit_; }
    long stepsRun() const { return steps_; }

    // After a stall (a debugger, a slow disk) at most this much game time is caught up.
    static constexpr double kMaxCatchUp = 0.25;

private:
    struct Pending {
        InputEvent event;
        double time;  // when it is due (spread within its batch)
        double from;  // start of its share of time: where an interpolation towards it begins
    };
    void takeBatches();
    void deliverUntil(double t);
    void deliver(const InputEvent& e);

    Engine& engine_;
    Hooks hooks_;
    std::vector<InputEvent> fed_;
    std::vector<Pending> pending_;
    std::size_t next_ = 0;  // first undelivered entry of pending_
    double lastPump_ = 0;   // the previous tick's time, or the previous batch's
    bool pumped_ = false;
    bool started_ = false;
    double base_ = 0;       // host time at which the first step after the starting one is due
    long stepIndex_ = 0;    // steps run since the starting one
    bool paused_ = false;
    double pausedAt_ = 0;
    bool quit_ = false;
    long steps_ = 0;
    // The pointer as last delivered from a real event: where interpolation starts.
    bool anchorKnown_ = false;
    float anchorX_ = 0, anchorY_ = 0;
    double anchorTime_ = 0;
    bool movedLastStep_ = false;  // the last step moved the pointer (a move, or on its way to one)
};

// Keeps a window from drawing faster than its display where presenting does not wait for it (no
// GPU, a virtual display, some drivers): after each frame, how long to sleep. Where vsync holds
// the loop, the frames are due already and the answer is 0.
class FramePacer {
public:
    double delayAfterFrame(double now, double refreshHz);
    void reset() { started_ = false; }

private:
    bool started_ = false;
    double next_ = 0;
};

// The game's loudness while the window is in the background: fades to 0 when it loses the focus
// and back to 1 with it, over `kFadeSeconds`.
class FocusFade {
public:
    static constexpr double kFadeSeconds = 0.4;
    // The gain at `now`, moving towards 1 when focused, 0 when not.
    float update(bool focused, double now);

private:
    bool started_ = false;
    double last_ = 0;
    float gain_ = 1;
};
