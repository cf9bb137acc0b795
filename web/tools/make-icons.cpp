// Draws the page's home-screen icons from the game's own pictures: a spinner on one of the
// game's backgrounds. Usage: make-icons DIR  (writes DIR/icon-192.png, DIR/icon-512.png and
// DIR/icon-maskable-512.png)
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "assets/Assets.h"

namespace {

// Bilinear sample of an image at (u, v) in [0, 1], straight alpha.
void sample(const Image& img, float u, float v, float out[4]) {
    // Pixel centres lie at half coordinates, hence the shift: in an image 4 wide, u = 0.5 gives x
    // = 1.5, an even mix of columns 1 and 2. The clamp repeats the border pixels within half a
    // pixel of the edge.
    const float x = std::clamp(u * img.width - 0.5f, 0.0f, float(img.width - 1));
    const float y = std::clamp(v * img.height - 0.5f, 0.0f, float(img.height - 1));
    const int x0 = int(x), y0 = int(y);
    // On the last column or row both neighbours are the same pixel, so the read stays inside the
    // image.
    const int x1 = std::min(x0 + 1, img.width - 1), y1 = std::min(y0 + 1, img.height - 1);
    const float fx = x - x0, fy = y - y0;
    for (int c = 0; c < 4; ++c) {
        const float top = img.pixel(x0, y0)[c] * (1 - fx) + img.pixel(x1, y0)[c] * fx;
        const float bottom = img.pixel(x0, y1)[c] * (1 - fx) + img.pixel(x1, y1)[c] * fx;
        out[c] = top * (1 - fy) + bottom * fy;
    }
}

// `spinnerShare`: the part of the icon's width the spinner takes, centred. A maskable icon keeps
// it within the safe zone (the middle circle of 80 % of the width) that every mask shape leaves.
Image drawIcon(int size, float spinnerShare) {
    const Image& back = *assets::texture("background2");
    const Image& spinner = *assets::texture("spinner7");
    Image icon("icon", size, size);
    constexpr int kSamples = 3;  // per axis, for smooth edges
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    const float u = (x + (sx + 0.5f) / kSamples) / size;
                    const float v = (y + (sy + 0.5f) / kSamples) / size;
                    float b[4], s[4];
                    // The middle square of the portrait background, the spinner over its middle.
                    sample(back, u, 0.5f + (v - 0.5f) * back.width / back.height, b);
                    const float margin = (1 - spinnerShare) / 2;
                    const float su = (u - margin) / spinnerShare, sv = (v - margin) / spinnerShare;
                    s[3] = 0;
                    if (su >= 0 && su <= 1 && sv >= 0 && sv <= 1) sample(spinner, su, sv, s);
                    const float a = s[3] / 255.0f;
                    for (int c = 0; c < 3; ++c) acc[c] += b[c] * (1 - a) + s[c] * a;
                    acc[3] += 255;
                }
            std::uint8_t* p = icon.pixel(x, y);
            for (int c = 0; c < 4; ++c)
                p[c] = std::uint8_t(std::lround(acc[c] / (kSamples * kSamples)));
        }
    return icon;
}

bool savePng(Image& img, const std::string& path) {
    // The surface borrows the image's pixels, so the image must outlive it, and freeing the
    // surface leaves them alone.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(img.rgba.data(), img.width, img.height, 32,
                                                        img.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    const bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-icons DIR\n");
        return 2;
    }
    struct Kind {
        const char* name;
        int size;
        float spinnerShare;
    };
    // The spinner picture is round within its square: at 60 % its edge stays inside the safe zone.
    for (const Kind& k : {Kind{"icon-192", 192, 0.8f}, Kind{"icon-512", 512, 0.8f},
                          Kind{"icon-maskable-512", 512, 0.6f}}) {
        Image icon = drawIcon(k.size, k.spinnerShare);
        const std::string path = std::string(argv[1]) + "/" + k.name + ".png";
        if (!savePng(icon, path)) {
            std::fprintf(stderr, "make-icons: cannot write %s (%s)\n", path.c_str(), SDL_GetError());
            return 1;
        }
    }
    return 0;
}
