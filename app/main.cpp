// twirl: the game in a window, or a script played headless (--script).
#include <cstdio>
#include <iostream>

#include "app/Options.h"
#include "app/Quit.h"
#include "assets/Assets.h"
#include "app/Runner.h"
#include "app/Setup.h"
#include "platform/FrameLoop.h"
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
    FrameLoop loop(engine, {.draw = [&] { game.draw(); },
                            .other = [&](const InputEvent& ev) {
                                if (ev.kind == InputEvent::Kind::Key) engine.keyDown(ev.key);
                                if (ev.kind == InputEvent::Kind::Wheel) engine.wheel(ev.y);
                            }});
    std::vector<InputEvent> events;
    for (;;) {
        events.clear();
        window.poll(events);
        for (const InputEvent& ev : events) loop.feed(ev);
        if (quitSignal() || !loop.tick(window.now()) || engine.quitRequested()) break;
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
        std::fprintf(stderr, "twirl: %s (twirl --help lists the options)\n", error.c_str());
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
