// twirl: the game in a window, or a script played headless (--script).
#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#include "app/Options.h"
#include "app/Quit.h"
#include "assets/Assets.h"
#include "app/Runner.h"
#include "app/Setup.h"
#include "app/Timedemo.h"
#include "platform/FrameLoop.h"
#include "platform/backend/sdl/SdlPlatform.h"

namespace {
int play(const Options& options) {
    GameSetup game(options, /*headless=*/false);
    if (!game.ok()) {
        std::fprintf(stderr, "%s\n", game.error().c_str());
        return 1;
    }
    Engine& engine = game.engine();
    game.start("Splash");
    WindowBackend& window = game.platform()->window();
    AudioBackend& audio = engine.audio();
    FrameLoop loop(engine, {.draw = [&] { game.draw(); },
                            .other = [&](const InputEvent& ev) {
                                if (ev.kind == InputEvent::Kind::Key) engine.keyDown(ev.key);
                                if (ev.kind == InputEvent::Kind::Wheel) engine.wheel(ev.y);
                            }});
    FramePacer pacer;
    FocusFade fade;
    std::vector<InputEvent> events;
    while (!loop.quitRequested()) {
        events.clear();
        window.poll(events);
        for (const InputEvent& ev : events) loop.feed(ev);
        if (loop.quitRequested() || quitSignal() || engine.quitRequested()) break;
        double now = window.now();
        // Minimised or hidden: nothing is drawn and the game waits where it is, silent.
        const bool visible = window.visible();
        loop.setPaused(!visible, now);
        const float gain = fade.update(visible && window.focused(), now);
        audio.setMasterGain(visible ? gain : 0.0f);
        if (!visible) {
            pacer.reset();
            window.waitEvents(0.25);
            continue;
        }
        loop.tick(now);
        const double delay = pacer.delayAfterFrame(window.now(), window.refreshRate());
        if (delay > 0) std::this_thread::sleep_for(std::chrono::duration<double>(delay));
    }
    game.quit();
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    std::string error;
    auto options = parseOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "twirl: %s (twirl --help lists the options)\n", error.c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(usageText(), stdout);
        return 0;
    }
    if (options->version) {
        std::fputs(versionText(), stdout);
        return 0;
    }
    catchQuitSignals();  // before SDL starts, which leaves handlers that are already set alone
    // Overlaps asset generation with start-up and the first scene's build (not in a timedemo,
    // whose processor time per frame would count it).
    if (!options->timedemo) assets::warmUp();
    int status = options->script.empty() ? play(*options)
                 : options->timedemo      ? runTimedemo(*options, std::cout, std::cerr)
                                          : runScript(*options, std::cout, std::cerr);
    assets::stopWarmUp();
    return status;
}
