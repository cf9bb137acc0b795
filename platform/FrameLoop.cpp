#include "platform/FrameLoop.h"

#include <algorithm>
#include <cmath>

#include "platform/Engine.h"

namespace {
constexpr double kStep = 1.0 / 60.0;
bool isPointer(InputEvent::Kind k) {
    return k == InputEvent::Kind::PointerDown || k == InputEvent::Kind::PointerMove ||
           k == InputEvent::Kind::PointerUp;
}
}  // namespace

FrameLoop::FrameLoop(Engine& engine, Hooks hooks) : engine_(engine), hooks_(std::move(hooks)) {}

void FrameLoop::feed(const InputEvent& event) {
    if (event.kind == InputEvent::Kind::Quit) {
        quit_ = true;
        return;
    }
    fed_.push_back(event);
}

// Splits what was fed into batches of one time and spreads each batch over the time since the
// previous pump.
void FrameLoop::takeBatches() {
    std::size_t i = 0;
    while (i < fed_.size()) {
        const double t = fed_[i].time;
        std::size_t end = i;
        while (end < fed_.size() && fed_[end].time == t) ++end;
        // Moves not separated by a press or release count as their last one: between two
        // positions the pointer is interpolated anyway.
        std::vector<InputEvent> batch;
        for (std::size_t k = i; k < end; ++k) {
            const InputEvent& e = fed_[k];
            if (e.kind == InputEvent::Kind::PointerMove && !batch.empty() &&
                batch.back().kind == InputEvent::Kind::PointerMove)
                batch.back() = e;
            else
                batch.push_back(e);
        }
        // A first batch, or one stamped before the last pump, is not spread.
        const double start = pumped_ ? std::min(lastPump_, t) : t;
        const double span = t - start;
        const double n = double(batch.size());
        for (std::size_t k = 0; k < batch.size(); ++k)
            pending_.push_back({batch[k], start + span * double(k + 1) / n,
                                start + span * double(k) / n});
        lastPump_ = pumped_ ? std::max(lastPump_, t) : t;
        pumped_ = true;
        i = end;
    }
    fed_.clear();
}

void FrameLoop::deliver(const InputEvent& e) {
    switch (e.kind) {
        case InputEvent::Kind::PointerDown: engine_.pointerDown(e.x, e.y); break;
        case InputEvent::Kind::PointerMove: engine_.pointerMove(e.x, e.y); break;
        case InputEvent::Kind::PointerUp: engine_.pointerUp(e.touch); break;
        default:
            if (hooks_.other) hooks_.other(e);
            return;
    }
    anchorKnown_ = true;
    anchorX_ = e.x;
    anchorY_ = e.y;
}

// Hands the engine every event due by time t, and the pointer where it is at t on its way to
// the next position.
void FrameLoop::deliverUntil(double t) {
    // A release never shares a step with a press or a move before it: the game reads where a
    // held pointer is once a step, after the step's events, so in one step with them it would
    // never see that movement while the pointer was held (a flick would push nothing). It waits
    // for the next step, and what came after it with it.
    bool pressedOrMoved = false, moved = false;
    while (next_ < pending_.size() && pending_[next_].time <= t) {
        const Pending& p = pending_[next_];
        if (p.event.kind == InputEvent::Kind::PointerUp && pressedOrMoved) break;
        ++next_;
        deliver(p.event);
        if (!isPointer(p.event.kind)) continue;
        anchorTime_ = p.time;
        pressedOrMoved = pressedOrMoved || p.event.kind != InputEvent::Kind::PointerUp;
        moved = moved || p.event.kind == InputEvent::Kind::PointerMove;
    }
    const bool fromRest = !movedLastStep_;
    movedLastStep_ = moved;
    if (next_ >= pending_.size() || !anchorKnown_) return;
    Pending& ahead = pending_[next_];
    if (ahead.event.kind != InputEvent::Kind::PointerMove) return;
    double from = std::max(ahead.from, anchorTime_);
    // A movement from rest (the last step did not move the pointer): nothing tells when within
    // the pumped time it began. Taken as begun where that time starts, a step due just after it
    // would see a sliver of a pixel: the first push of a drag, which a throw takes as a drag too
    // weak to turn anything. It is taken as begun half a step before this step at the latest,
    // where the ticks of a 60 Hz display fall, so that the first step sees its share.
    if (fromRest && t > from) {
        from = std::min(from, t - kStep / 2);
        ahead.from = from;
        anchorTime_ = from;
    }
    if (ahead.time <= from || t <= from) return;
    const float f = float(std::min(1.0, (t - from) / (ahead.time - from)));
    engine_.pointerMove(anchorX_ + (ahead.event.x - anchorX_) * f,
                        anchorY_ + (ahead.event.y - anchorY_) * f);
    movedLastStep_ = true;
}

bool FrameLoop::tick(double now) {
    if (quit_) return false;
    if (paused_) return true;
    takeBatches();
    if (!started_) {
        // The first step runs at once; the later ones fall half a step before the ticks of a
        // display at 60 Hz, so a tick that comes a little early or late still runs one step.
        started_ = true;
        base_ = now + kStep / 2;
        stepIndex_ = 0;
        deliverUntil(now);
        engine_.step();
        ++steps_;
    }
    // Step i (from 1) is due at base_ + (i - 1) steps; counted, not summed, so nothing drifts.
    long due = long(std::floor((now - base_) / kStep + 1e-6)) + 1 - stepIndex_;
    const long most = long(std::lround(kMaxCatchUp / kStep));
    if (due > most) {  // a stall: the time beyond the catch-up never happened for the game
        base_ += double(due - most) * kStep;
        due = most;
    }
    for (long i = 0; i < due; ++i) {
        deliverUntil(base_ + double(stepIndex_) * kStep);
        engine_.step();
        ++stepIndex_;
        ++steps_;
    }
    pending_.erase(pending_.begin(), pending_.begin() + long(next_));
    next_ = 0;
    lastPump_ = pumped_ ? std::max(lastPump_, now) : now;
    pumped_ = true;
    if (hooks_.draw) hooks_.draw();
    return true;
}

void FrameLoop::setPaused(bool paused, double now) {
    if (paused == paused_) return;
    paused_ = paused;
    if (paused) {
        pausedAt_ = now;
        return;
    }
    // The paused time never happened for the game: due times move on by it, and what was fed
    // meanwhile counts as pumped now.
    const double gap = std::max(0.0, now - pausedAt_);
    base_ += gap;
    anchorTime_ += gap;
    for (Pending& p : pending_) {
        p.time += gap;
        p.from += gap;
    }
    for (InputEvent& e : fed_) e.time = now;
    lastPump_ = now;
}

double FramePacer::delayAfterFrame(double now, double refreshHz) {
    // A little faster than the display says: it may round its rate down (59.94 Hz reported as
    // 59), and pacing slower than vsync would drop a frame every second.
    const double hz = std::clamp(std::isfinite(refreshHz) && refreshHz > 0 ? refreshHz : 60.0,
                                 20.0, 1000.0);
    const double period = 1.0 / (hz * 1.02);
    next_ = started_ ? next_ + period : now + period;
    started_ = true;
    if (next_ <= now) {
        if (now - next_ > period) next_ = now;  // far behind (a slow frame): start afresh
        return 0;
    }
    return next_ - now;
}

float FocusFade::update(bool focused, double now) {
    const double dt = started_ ? std::clamp(now - last_, 0.0, 1.0) : 0.0;
    started_ = true;
    last_ = now;
    const float stepBy = float(dt / kFadeSeconds);
    gain_ = focused ? std::min(1.0f, gain_ + stepBy) : std::max(0.0f, gain_ - stepBy);
    return gain_;
}
