// twirl in the browser: the game in the page's canvas, or a runner script played in the page (and
// under Node.js for the scenario tests). The page's shell (web/shell.html) turns the query string
// into these arguments, mounts the saved progress and fetches the script before main runs.
#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

#include "app/Options.h"
#include "app/Runner.h"
#include "app/Setup.h"
#include "assets/Assets.h"
#include "platform/backend/sdl/SdlPlatform.h"
#include "web/src/WebHost.h"

namespace {

// Output lines reach the console as they come and are kept for window.twirlResult.
class LineTee : public std::stringbuf {
  public:
    explicit LineTee(std::ostream& to) : to_(to) {}
    std::string whole;

  protected:
    int sync() override {
        const std::string s = str();
        whole += s;
        to_ << s << std::flush;
        str("");
        return 0;
    }

  private:
    std::ostream& to_;
};

struct Page {
    std::unique_ptr<GameSetup> game;
    std::vector<InputEvent> events;
    double last = 0;
    double pending = 0;
    bool warming = true;
};

Page* gPage = nullptr;

// Asset making gets this much of each frame until everything is made; the rest of the frame
// is the game's.
constexpr double kWarmUpSliceSeconds = 0.012;

void step();

double seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void frame() {
    const double began = seconds();
    step();
    // Each frame's cost, for the page's figures (window.twirlFrames).
    EM_ASM({ if (Module.twirlFrame) Module.twirlFrame($0); }, (seconds() - began) * 1000.0);
}

void step() {
    Page& p = *gPage;
    Engine& engine = p.game->engine();
    WindowBackend& window = p.game->platform()->window();
    if (p.warming) {
        const double until = seconds() + kWarmUpSliceSeconds;
        while (p.warming && seconds() < until) p.warming = assets::warmUpNext();
    }
    p.events.clear();
    window.poll(p.events);
    for (auto& ev : p.events) {
        switch (ev.kind) {
            case InputEvent::Kind::PointerDown: engine.pointerDown(ev.x, ev.y); break;
            case InputEvent::Kind::PointerMove: engine.pointerMove(ev.x, ev.y); break;
            case InputEvent::Kind::PointerUp: engine.pointerUp(); break;
            case InputEvent::Kind::Quit: break;  // a page is closed by its tab
        }
    }
    const double now = window.now();
    p.pending += std::min(now - p.last, 0.25);
    p.last = now;
    while (p.pending >= kFrameTime) {
        engine.step();
        p.pending -= kFrameTime;
    }
    p.game->draw();
}

int play(const Options& options) {
    gPage = new Page;  // lives as long as the page
    gPage->game = std::make_unique<GameSetup>(options, /*headless=*/false);
    if (!gPage->game->ok()) {
        std::fprintf(stderr, "%s\n", gPage->game->error().c_str());
        EM_ASM({ if (Module.twirlFailed) Module.twirlFailed(UTF8ToString($0)); },
               gPage->game->error().c_str());
        return 1;
    }
    gPage->game->start("Splash");
    gPage->last = gPage->game->platform()->window().now();
    emscripten_set_main_loop(frame, 0, false);
    return 0;
}

int script(const Options& options) {
    LineTee out(std::cout), err(std::cerr);
    std::ostream outStream(&out), errStream(&err);
    const int status = runScript(options, outStream, errStream);
    outStream.flush();
    errStream.flush();
    EM_ASM({ if (Module.twirlScriptDone) Module.twirlScriptDone($0, UTF8ToString($1), UTF8ToString($2)); },
           status, out.whole.c_str(), err.whole.c_str());
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    GameSetup::layerSavedStores(flushedToBrowserStorage);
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
    return options->script.empty() ? play(*options) : script(*options);
}
