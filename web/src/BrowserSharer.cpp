// Sharing in the page: the card is made a PNG here (SDL_image's writer, as on the desktop) in the
// page's memory file system, and the shell hands it on (web/page/shell.js): to the system's share sheet where the
// browser has one that takes files, else as a download with the text on the clipboard. The
// browser answers later (the sheet and the clipboard are promises), so the share is `pending` and
// its real outcome reaches the game at the start of a later frame (pumpShare).
#include <SDL.h>
#include <SDL_image.h>
#include <emscripten.h>

#include <ctime>
#include <optional>

#include "platform/Log.h"
#include "web/src/WebHost.h"

namespace {

// What the shell reports (Module._twirl_share_settled): how the card went, and the clipboard.
enum Settled { Nothing = 0, Sheet = 1, Downloaded = 2, Cancelled = 3 };

struct Waiting {
    ShareRequest request;  // until the next frame hands it to the shell
    bool handed = false;
    std::string fileName;
    std::optional<ShareResult> outcome;
};
std::optional<Waiting> gWaiting;

// "twirl-card-20261224-013005Z.png", as the desktop names its files.
std::string fileNameFor(const std::string& stem) {
    const std::time_t t = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "-%Y%m%d-%H%M%SZ", &utc);
    return (stem.empty() ? std::string("twirl-card") : stem) + stamp + ".png";
}

// Writes the picture as a PNG at `path`; empty when it worked, else why not.
std::string writePng(const Image& picture, const std::string& path) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(picture.pixels().data()), picture.width, picture.height, 32,
        picture.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return std::string("cannot make the card's picture (SDL: ") + SDL_GetError() + ")";
    const bool ok = IMG_SavePNG(surface, path.c_str()) == 0;
    SDL_FreeSurface(surface);
    return ok ? std::string() : "cannot write the card's picture (" + std::string(IMG_GetError()) + ")";
}

// The card is drawn in the tap's frame; writing the PNG waits for the next one (still well within
// the tap's user activation), so that neither frame takes the two costs together.
class BrowserSharer final : public Sharer {
public:
    ShareResult share(const ShareRequest& request) override {
        ShareResult result;
        result.pending = true;
        if (gWaiting) {  // the sheet of the last share is still open: this tap waits for it
            Log::info("a share is still going on");
            return result;
        }
        gWaiting = Waiting{request, false, fileNameFor(request.name), std::nullopt};
        return result;
    }
};

void handToShell(Waiting& w) {
    w.handed = true;
    const std::string path = "/tmp/" + w.fileName;
    const std::string problem = w.request.picture ? writePng(*w.request.picture, path) : "no card was drawn";
    const bool havePicture = problem.empty();
    if (!havePicture) Log::warning("share: " + problem);
    const int started = EM_ASM_INT(
        {
            if (!Module.twirlShare) return 0;
            return Module.twirlShare($0 ? UTF8ToString($1) : "", UTF8ToString($2), UTF8ToString($3)) ? 1 : 0;
        },
        havePicture, path.c_str(), w.request.text.c_str(), w.fileName.c_str());
    if (!started) {
        ShareResult r;
        r.problem = "this page cannot share" + (havePicture ? "" : "; " + problem);
        w.outcome = r;
    }
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void twirl_share_settled(int how, int copied) {
    if (!gWaiting || !gWaiting->handed) return;
    ShareResult r;
    r.sheet = how == Sheet;
    r.cancelled = how == Cancelled;
    r.downloaded = how == Downloaded;
    if (r.downloaded) r.savedTo = gWaiting->fileName;
    r.copied = copied != 0 && !r.sheet;
    if (how == Nothing && !r.copied) r.problem = "the browser took neither the card nor the text";
    else if (how == Nothing) r.problem = "the browser did not take the card";
    gWaiting->outcome = r;
}

bool pumpShare() {
    if (!gWaiting) return false;
    if (!gWaiting->handed) handToShell(*gWaiting);
    if (!gWaiting->outcome) return false;
    Waiting done = std::move(*gWaiting);
    gWaiting.reset();
    if (done.request.settled) done.request.settled(*done.outcome);
    return true;
}

std::unique_ptr<Sharer> createBrowserSharer() { return std::make_unique<BrowserSharer>(); }
