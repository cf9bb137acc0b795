// Draws the game's icon from its own pictures, a spinner on one of the game's backgrounds, at the
// sizes asked: the desktop's icon theme sizes and the browser page's home-screen icons.
// Usage: make-icons SIZE FILE [SIZE FILE]...  (writes each FILE as a SIZE x SIZE PNG, making its
// folder when missing; a SIZE ending in "m", such as 512m, is a maskable icon)
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "assets/Assets.h"

namespace {

bool savePng(const Image& img, const std::string& path) {
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(img.pixels().data()), img.width,
                                           img.height, 32, img.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    const bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc % 2 == 0) {
        std::fprintf(stderr, "usage: make-icons SIZE[m] FILE [SIZE[m] FILE]...\n");
        return 2;
    }
    for (int i = 1; i + 1 < argc; i += 2) {
        char* end = nullptr;
        const long size = std::strtol(argv[i], &end, 10);
        const bool maskable = end && *end == 'm';
        if (maskable) ++end;
        if (!end || *end || size < 8 || size > 1024) {
            std::fprintf(stderr, "make-icons: %s is not a size from 8 to 1024\n", argv[i]);
            return 2;
        }
        const std::string path = argv[i + 1];
        std::error_code ec;
        const std::filesystem::path folder = std::filesystem::path(path).parent_path();
        if (!folder.empty()) std::filesystem::create_directories(folder, ec);
        ImagePtr icon = assets::appIcon(
            int(size), maskable ? assets::kMaskableIconSpinnerShare : assets::kIconSpinnerShare);
        if (!icon || !savePng(*icon, path)) {
            std::fprintf(stderr, "make-icons: cannot write %s (%s)\n", path.c_str(), SDL_GetError());
            return 1;
        }
    }
    return 0;
}
