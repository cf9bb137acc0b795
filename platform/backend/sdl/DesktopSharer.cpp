// Sharing on a desktop: the card goes into a folder as a PNG (SDL_image), the text onto the
// clipboard (SDL's, which needs the video subsystem: a window, or the offscreen one of scripts).
// Nothing is handed to a shell or another program.
#include <SDL.h>
#include <SDL_image.h>

#include <ctime>
#include <filesystem>

#include "platform/Log.h"
#include "platform/backend/sdl/SdlPlatform.h"

namespace {

// Picture and text are handled independently: a failed save leaves its reason in the result, and
// the text is still copied.
class DesktopSharer final : public Sharer {
public:
    explicit DesktopSharer(std::string dir) : dir_(std::move(dir)) {}

    ShareResult share(const ShareRequest& request) override {
        ShareResult result;
        if (request.picture) result.savedTo = save(*request.picture, request.name, result.problem);
        if (!request.text.empty() && SDL_WasInit(SDL_INIT_VIDEO))
            result.copied = SDL_SetClipboardText(request.text.c_str()) == 0;
        return result;
    }

private:
    // Returns the path written, or an empty string with the reason in problem.
    std::string save(const Image& picture, const std::string& stem, std::string& problem) {
        namespace fs = std::filesystem;
        std::error_code ec;
        // A folder that already exists is no error here, and the error code takes the place of an
        // exception.
        fs::create_directories(dir_, ec);
        if (ec) {
            problem = "cannot create " + dir_ + " (" + ec.message() + ")";
            return "";
        }
        // UTC keeps the names in time order whatever the time zone. The stamp takes 17 characters
        // and its terminator.
        const std::time_t t = std::time(nullptr);
        std::tm utc{};
        gmtime_r(&t, &utc);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "-%Y%m%d-%H%M%SZ", &utc);
        const std::string base = (stem.empty() ? std::string("twirl-card") : stem) + stamp;
        fs::path path = fs::path(dir_) / (base + ".png");
        // A second card with the same name in the same second gets "-2", the next "-3", so no
        // earlier file is overwritten.
        for (int n = 2; fs::exists(path, ec); ++n) path = fs::path(dir_) / (base + "-" + std::to_string(n) + ".png");
        // The surface borrows the picture's pixels without copying them, four bytes each, so the
        // picture must outlive it. The const_cast is needed only for SDL's signature, as saving
        // just reads.
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<std::uint8_t*>(picture.pixels().data()), picture.width, picture.height, 32,
            picture.width * 4, SDL_PIXELFORMAT_RGBA32);
        if (!surface) {
            problem = std::string("cannot make the card's picture (SDL: ") + SDL_GetError() + ")";
            return "";
        }
        const bool ok = IMG_SavePNG(surface, path.string().c_str()) == 0;
        // Frees the surface alone; the pixels stay with the picture.
        SDL_FreeSurface(surface);
        if (!ok) {
            problem = "cannot write " + path.string() + " (" + IMG_GetError() + ")";
            return "";
        }
        return path.string();
    }

    std::string dir_;
};

}  // namespace

std::unique_ptr<Sharer> createDesktopSharer(const std::string& folder) {
    return std::make_unique<DesktopSharer>(folder);
}
