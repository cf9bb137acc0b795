// twirl: the game in a window, or a script played headless (--script).
#include <cstdio>
#include <iostream>

#include "app/Options.h"
#include "app/Quit.h"
#include "assets/Assets.h"
#include "app/Runner.h"
#include "app/Setup.h"
#include "app/Timedemo.h"
#include "platform/WindowLoop.h"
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
    WindowLoop loop(engine, game.platform()->window(),
                    {.draw = [&] { game.draw(); },
                     .stop = [&] { return quitSignal() || engine.quitRequested(); }});
    loop.run();
    game.quit();
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    std::string error;
    auto options = parseOptions(argc, argv, error);
    if (!options) {
        std::fputs(optionErrorLine(error).c_str(), stderr);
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
