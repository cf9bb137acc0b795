#include "platform/WindowLoop.h"

#include <chrono>
#include <thread>

#include "platform/Engine.h"

WindowLoop::WindowLoop(Engine& engine, WindowBackend& window, Hooks hooks)
    : engine_(engine), window_(window), hooks_(std::move(hooks)),
      loop_(engine, {.draw =
                         [this] {
                             ++drawn_;
                             if (hooks_.draw) hooks_.draw();
                         },
                     .other =
                         [this](const InputEvent& ev) {
                             if (ev.kind == InputEvent::Kind::Key) engine_.keyDown(ev.key);
                             if (ev.kind == InputEvent::Kind::Wheel) engine_.wheel(ev.y);
                         }}) {}

bool WindowLoop::frame(Rest& rest) {
    rest = {};
    events_.clear();
    window_.poll(events_);
    for (const InputEvent& ev : events_)
        if (ev.kind != InputEvent::Kind::Quit || hooks_.closeQuits) loop_.feed(ev);
    if (loop_.quitRequested() || (hooks_.stop && hooks_.stop())) return false;
    const double now = window_.now();
    // Minimised or hidden: nothing is drawn and the game waits where it is, silent. It stopped
    // at the last frame shown, also when it is back already (a host that got no frames while
    // away, as a hidden browser tab, does not catch up that time either).
    const bool visible = window_.visible();
    if (!visible || window_.wasAway()) loop_.setPaused(true, ticked_ ? lastTick_ : now);
    if (visible) loop_.setPaused(false, now);
    const float gain = fade_.update(visible && window_.focused(), now);
    engine_.audio().setMasterGain(visible ? gain : 0.0f);
    if (!visible) {
        pacer_.reset();
        rest = {Rest::Kind::WaitForEvents, kHiddenWait};
        return true;
    }
    loop_.tick(now);
    ticked_ = true;
    lastTick_ = now;
    const double delay = pacer_.delayAfterFrame(window_.now(), window_.refreshRate());
    if (delay > 0) rest = {Rest::Kind::Sleep, delay};
    return true;
}

bool WindowLoop::runOnce() {
    Rest rest;
    if (!frame(rest)) return false;
    switch (rest.kind) {
        case Rest::Kind::None: break;
        case Rest::Kind::Sleep:
            if (hooks_.sleep)
                hooks_.sleep(rest.seconds);
            else
                std::this_thread::sleep_for(std::chrono::duration<double>(rest.seconds));
            break;
        case Rest::Kind::WaitForEvents: window_.waitEvents(rest.seconds); break;
    }
    return true;
}

void WindowLoop::run() {
    while (runOnce()) {
    }
}
