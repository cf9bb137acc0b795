// twirl: the game in a window, or a script played headless (--script).
#include <algorithm>
#include <cstdio>
#include <iostream>

#include "app/Options.h"
#include "app/Quit.h"
#include "assets/Assets.h"
#include "app/Runner.h"
#include "app/Setup.h"
#if TWIRL_HAVE_SDL
#include "platform/backend/sdl/SdlPlatform.h"
#endif

namespace {
int play(const Options& options) {
    GameSetup game(options, /*headless=*/false);
    if (!game.ok()) {
        std::fprintf(stderr, "%s\n", game.error().c_str());
        return 1;
    }
#if TWIRL_HAVE_SDL
    Engine& engine = game.engine();
    game.start("Splash");
    WindowBackend& window = game.platform()->window();
    std::vector<InputEvent> events;
    // Fixed 60 Hz game steps, drawing as often as the display allows: the feel is the same at
    // every refresh rate.
    double last = window.now();
    double pending = 0;
    for (;;) {
        events.clear();
        window.poll(events);
        bool quit = false;
        for (auto& ev : events) {
            switch (ev.kind) {
                case InputEvent::Kind::PointerDown: engine.pointerDown(ev.x, ev.y); break;
                case InputEvent::Kind::PointerMove: engine.pointerMove(ev.x, ev.y); break;
                case InputEvent::Kind::PointerUp: engine.pointerUp(); break;
                case InputEvent::Kind::Quit: quit = true; break;
            }
        }
        if (quit || quitSignal()) break;
        double now = window.now();
        pending += std::min(now - last, 0.25);  // after a stall, catch up at most a quarter second
        last = now;
        while (pending >= kFrameTime) {
            engine.step();
            pending -= kFrameTime;
        }
        game.draw();
    }
    game.quit();
    return 0;
#else
    return 1;
#endif
}
}  // namespace

int main(int argc, char** argv) {
    std::string error;
    auto options = parseOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "twirl: %s\n%s", error.c_str(), usageText());
        return 2;
    }
    if (options->help) {
        std::fputs(usageText(), stdout);
        return 0;
    }
    catchQuitSignals();  // before SDL starts, which leaves handlers that are already set alone
    assets::warmUp();  // overlaps asset generation with start-up and the first scene's build
    int status = options->script.empty() ? play(*options) : runScript(*options, std::cout, std::cerr);
    assets::stopWarmUp();
    return status;
}
