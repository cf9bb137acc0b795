// The game's icon: the desktop's icon theme, the window and the browser page's home screen show
// the same picture.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "assets/Assets.h"

namespace assets {
namespace {

// Bilinear sample of an image at (u, v) in [0, 1], straight alpha. Through pixels(): a texture
// the renderer holds may have let its own copy go.
void sample(const Image& img, float u, float v, float out[4]) {
    const std::vector<std::uint8_t>& px = img.pixels();
    if (px.empty()) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    auto at = [&](int x, int y, int c) { return float(px[(std::size_t(y) * img.width + x) * 4 + c]); };
    const float x = std::clamp(u * img.width - 0.5f, 0.0f, float(img.width - 1));
    const float y = std::clamp(v * img.height - 0.5f, 0.0f, float(img.height - 1));
    const int x0 = int(x), y0 = int(y);
    const int x1 = std::min(x0 + 1, img.width - 1), y1 = std::min(y0 + 1, img.height - 1);
    const float fx = x - x0, fy = y - y0;
    for (int c = 0; c < 4; ++c) {
        const float top = at(x0, y0, c) * (1 - fx) + at(x1, y0, c) * fx;
        const float bottom = at(x0, y1, c) * (1 - fx) + at(x1, y1, c) * fx;
        out[c] = top * (1 - fy) + bottom * fy;
    }
}

}  // namespace

ImagePtr appIcon(int size, float spinnerShare) {
    const Image& back = *assets::texture("background2");
    const Image& spinner = *assets::texture("spinner7");
    auto icon = std::make_shared<Image>("app_icon", size, size);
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
            std::uint8_t* p = icon->pixel(x, y);
            for (int c = 0; c < 4; ++c)
                p[c] = std::uint8_t(std::lround(acc[c] / (kSamples * kSamples)));
        }
    return icon;
}

}  // namespace assets
