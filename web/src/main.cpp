// twirl in the browser: the game in the page's canvas, or a runner script played in the page (and
// under Node.js for the scenario tests). The page's shell (web/shell.html) turns the query string
// into these arguments, mounts the saved progress and fetches the script before main runs.
#include <emscripten.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/Options.h"
#include "app/Runner.h"
#include "app/Setup.h"
#include "assets/Assets.h"
#include "platform/Banner.h"
#include "platform/WindowLoop.h"
#include "platform/Render.h"
#include "platform/backend/sdl/SdlPlatform.h"
#include "web/src/PageProbe.h"
#include "web/src/WebGlMeshes.h"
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
    std::unique_ptr<WindowLoop> loop;
    bool warming = true;
    bool ended = false;
    std::string scene;  // the scene the shell was last told of (its install control is the menu's)
};

Page* gPage = nullptr;

// Asset making gets this much of each frame until everything is made (a single-threaded page
// cannot make them on a worker); the rest of the frame is the game's.
constexpr double kWarmUpSliceSeconds = 0.010;

// The browser's clock straight: std::chrono's goes through the exception trampolines of a call
// that returns 64 bits, a cost the page's figures saw in every frame.
double seconds() { return emscripten_get_now() / 1000.0; }

// What the banner reads now, for the page's test (Module.twirlNotice, Module.twirlNoticeDetail).
void tellNotice() {
    Banner* banner = Banner::current();
    std::string headline, detail;
    if (banner && banner->gameObject().activeSelf()) {
        if (banner->headline) headline = banner->headline->text();
        for (const auto& line : banner->detail)
            if (line && !line->text().empty()) detail += (detail.empty() ? "" : " ") + line->text();
    }
    EM_ASM({
        Module.twirlNotice = UTF8ToString($0);
        Module.twirlNoticeDetail = UTF8ToString($1);
        Module.twirlNoticeTold = (Module.twirlNoticeTold || 0) + 1;
    }, headline.c_str(), detail.c_str());
}

void step(Page& p) {
    if (p.warming) {
        const double until = seconds() + kWarmUpSliceSeconds;
        while (p.warming && seconds() < until) p.warming = assets::warmUpNext();
    }
    if (pumpShare()) tellNotice();
    // The browser paces the callback to the display and stops calling it while the tab is
    // hidden, so the loop's rest is not needed here.
    WindowLoop::Rest rest;
    p.loop->frame(rest);
    if (p.game->engine().sceneName() != p.scene) {
        p.scene = p.game->engine().sceneName();
        EM_ASM({ if (Module.twirlScene) Module.twirlScene(UTF8ToString($0)); }, p.scene.c_str());
    }
    probeFrame(p.game->engine());
}

// Called by the browser once per displayed frame.
void frame() {
    if (gPage->ended) return;
    const double began = seconds();
    step(*gPage);
    // Each frame's cost, for the page's figures (window.twirlFrames).
    EM_ASM({ if (Module.twirlFrame) Module.twirlFrame($0); }, (seconds() - began) * 1000.0);
}

}  // namespace

// The browser refuses to keep the save folder (a private window, a full quota): the game goes on
// with it in the page's memory and tells the player, as the desktop does when it cannot save.
extern "C" EMSCRIPTEN_KEEPALIVE void twirl_storage_refused() {
    if (!gPage || !gPage->game || gPage->ended) return;
    Banner::show("Progress will not be kept",
                 "This browser does not let Twirl store anything. The game plays on.", noticeStyle());
    tellNotice();
}

namespace {

int play(const Options& options) {
    gPage = new Page;  // lives as long as the page
    Page& p = *gPage;
    p.game = std::make_unique<GameSetup>(options, /*headless=*/false);
    if (!p.game->ok()) {
        std::fprintf(stderr, "%s\n", p.game->error().c_str());
        EM_ASM({ if (Module.twirlFailed) Module.twirlFailed(UTF8ToString($0)); },
               p.game->error().c_str());
        return 1;
    }
    Engine& engine = p.game->engine();
    // Meshes on the GPU, unless the page was asked to draw them on the processor (meshes=cpu).
    const bool onGpu = !EM_ASM_INT({ return Module.twirlMeshesOnCpu ? 1 : 0; }) &&
                       p.game->platform()->drawMeshesWith(createWebGlMeshes());
    EM_ASM({ Module.twirlMeshesOnGpu = !!$0; }, onGpu);
    mirrorToBrowserStorage(engine.store());
    engine.setSharer(createBrowserSharer());
    engine.setVibrator(createBrowserVibrator());
    // Back (Esc) closes what is open; on the menu, where the desktop quits, a page stays: its
    // tab closes it, as it does the window's own close.
    p.loop = std::make_unique<WindowLoop>(engine, p.game->platform()->window(),
                                          WindowLoop::Hooks{.draw = [] { gPage->game->draw(); },
                                                            .closeQuits = false});
    p.game->start("Splash");
    if (EM_ASM_INT({ return Module.twirlStorageRefused ? 1 : 0; })) twirl_storage_refused();
    emscripten_set_main_loop(frame, 0, false);
    return 0;
}

int playScript(const Options& options) {
    LineTee out(std::cout), err(std::cerr);
    std::ostream outStream(&out), errStream(&err);
    const int status = runScript(options, outStream, errStream);
    flushBrowserStorage();  // what the script saved, with the store's journal folded in
    outStream.flush();
    errStream.flush();
    EM_ASM({ if (Module.twirlScriptDone) Module.twirlScriptDone($0, UTF8ToString($1), UTF8ToString($2)); },
           status, out.whole.c_str(), err.whole.c_str());
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    auto options = parseOptions(argc, argv, error);
    if (!options) {
        // One line, as on the desktop; a script run also ends with it in window.twirlResult.
        const std::string line = optionErrorLine(error);
        std::fputs(line.c_str(), stderr);
        bool scriptRun = false;
        for (int i = 1; i < argc; ++i) scriptRun = scriptRun || std::string(argv[i]) == "--script";
        EM_ASM(
            {
                const line = UTF8ToString($1);
                if ($0 && Module.twirlScriptDone) Module.twirlScriptDone(2, "", line);
                else if (!$0 && Module.twirlFailed) Module.twirlFailed(line.trim());
            },
            scriptRun, line.c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(usageText(), stdout);
        return 0;
    }
    return options->script.empty() ? play(*options) : playScript(*options);
}

// The tab is going away (closed, reloaded, or navigated from): the game ends as on the desktop,
// paying what is still on its way to the wallet; the shell then copies the saves to IndexedDB.
extern "C" EMSCRIPTEN_KEEPALIVE void twirl_page_hidden() {
    if (!gPage || gPage->ended || !gPage->game) return;
    gPage->ended = true;
    gPage->game->quit();
    flushBrowserStorage();
}
