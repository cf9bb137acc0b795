// The cards a player shares: from the result page the spinner, the spins of the throw and the
// best throw; from the gift popup the spinner just won. Drawn by our own rasteriser with a small
// stroke font (the text needs no font file, so the card is the same in every build, the
// browser's and the headless one included).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "assets/Assets.h"
#include "assets/Internal.h"
#include "assets/Raster.h"

namespace assets {
namespace {
using namespace raster;

// Glyphs on a grid 4 wide and 6 tall, y down: polylines through the listed points; -1 starts a
// new stroke. Rounded strokes make the corners soft, so polylines read as curves at card size.
struct Glyph {
    char c;
    std::vector<float> pts;
};
constexpr float N = -1;  // pen up
const std::vector<Glyph>& glyphs() {
    static const std::vector<Glyph> g = {
        {'0', {1, 0, 3, 0, 4, 1, 4, 5, 3, 6, 1, 6, 0, 5, 0, 1, 1, 0}},
        {'1', {1, 1, 2, 0, 2, 6, N, N, 1, 6, 3, 6}},
        {'2', {0, 1, 1, 0, 3, 0, 4, 1, 4, 2, 0, 6, 4, 6}},
        {'3', {0, 1, 1, 0, 3, 0, 4, 1, 4, 2, 3, 3, 1.5f, 3, N, N, 3, 3, 4, 4, 4, 5, 3, 6, 1, 6, 0, 5}},
        {'4', {3, 6, 3, 0, 0, 4, 4, 4}},
        {'5', {4, 0, 0, 0, 0, 3, 3, 3, 4, 4, 4, 5, 3, 6, 1, 6, 0, 5}},
        {'6', {3, 0, 1, 0, 0, 1, 0, 5, 1, 6, 3, 6, 4, 5, 4, 4, 3, 3, 0, 3}},
        {'7', {0, 0, 4, 0, 1.5f, 6}},
        {'8', {1, 3, 0, 2, 0, 1, 1, 0, 3, 0, 4, 1, 4, 2, 3, 3, 1, 3, 0, 4, 0, 5, 1, 6, 3, 6, 4, 5,
               4, 4, 3, 3}},
        {'9', {4, 3, 1, 3, 0, 2, 0, 1, 1, 0, 3, 0, 4, 1, 4, 5, 3, 6, 1, 6}},
        {'A', {0, 6, 0, 2, 2, 0, 4, 2, 4, 6, N, N, 0, 4, 4, 4}},
        {'B', {0, 3, 3, 3, 4, 4, 4, 5, 3, 6, 0, 6, 0, 0, 3, 0, 4, 1, 4, 2, 3, 3}},
        {'C', {4, 1, 3, 0, 1, 0, 0, 1, 0, 5, 1, 6, 3, 6, 4, 5}},
        {'D', {0, 0, 0, 6, 2, 6, 4, 4, 4, 2, 2, 0, 0, 0}},
        {'E', {4, 0, 0, 0, 0, 6, 4, 6, N, N, 0, 3, 3, 3}},
        {'F', {4, 0, 0, 0, 0, 6, N, N, 0, 3, 3, 3}},
        {'G', {4, 1, 3, 0, 1, 0, 0, 1, 0, 5, 1, 6, 3, 6, 4, 5, 4, 3, 2, 3}},
        {'H', {0, 0, 0, 6, N, N, 4, 0, 4, 6, N, N, 0, 3, 4, 3}},
        {'I', {2, 0, 2, 6, N, N, 1, 0, 3, 0, N, N, 1, 6, 3, 6}},
        {'J', {4, 0, 4, 5, 3, 6, 1, 6, 0, 5}},
        {'K', {0, 0, 0, 6, N, N, 4, 0, 0, 3.5f, N, N, 1.3f, 2.8f, 4, 6}},
        {'L', {0, 0, 0, 6, 4, 6}},
        {'M', {0, 6, 0, 0, 2, 3, 4, 0, 4, 6}},
        {'N', {0, 6, 0, 0, 4, 6, 4, 0}},
        {'O', {1, 0, 3, 0, 4, 1, 4, 5, 3, 6, 1, 6, 0, 5, 0, 1, 1, 0}},
        {'P', {0, 6, 0, 0, 3, 0, 4, 1, 4, 2, 3, 3, 0, 3}},
        {'Q', {1, 0, 3, 0, 4, 1, 4, 5, 3, 6, 1, 6, 0, 5, 0, 1, 1, 0, N, N, 2.5f, 4.5f, 4, 6}},
        {'R', {0, 6, 0, 0, 3, 0, 4, 1, 4, 2, 3, 3, 0, 3, N, N, 2, 3, 4, 6}},
        {'S', {4, 1, 3, 0, 1, 0, 0, 1, 0, 2, 1, 3, 3, 3, 4, 4, 4, 5, 3, 6, 1, 6, 0, 5}},
        {'T', {0, 0, 4, 0, N, N, 2, 0, 2, 6}},
        {'U', {0, 0, 0, 5, 1, 6, 3, 6, 4, 5, 4, 0}},
        {'V', {0, 0, 2, 6, 4, 0}},
        {'W', {0, 0, 1, 6, 2, 2, 3, 6, 4, 0}},
        {'X', {0, 0, 4, 6, N, N, 4, 0, 0, 6}},
        {'Y', {0, 0, 2, 3, 4, 0, N, N, 2, 3, 2, 6}},
        {'Z', {0, 0, 4, 0, 0, 6, 4, 6}},
        {'!', {2, 0, 2, 4, N, N, 2, 6, 2, 6}},
    };
    return g;
}

const Glyph* glyphOf(char c) {
    for (const Glyph& g : glyphs())
        if (g.c == c) return &g;
    return nullptr;
}

// Strokes of `text` with its glyphs `height` pixels tall, centred on (cx, top + height / 2).
struct Segment {
    float ax, ay, bx, by;
};
std::vector<Segment> layoutText(const std::string& text, float cx, float top, float height,
                                float& halfWidth) {
    const float u = height / 6;  // one grid unit
    const float advance = 6 * u;  // 4 units of glyph, 2 of space
    const float width = text.empty() ? 0 : advance * float(text.size()) - 2 * u;
    halfWidth = width / 2;
    std::vector<Segment> out;
    float x0 = cx - width / 2;
    for (char c : text) {
        if (const Glyph* g = glyphOf(c)) {
            const auto& p = g->pts;
            for (std::size_t i = 0; i + 3 < p.size(); i += 2) {
                if (p[i] == N || p[i + 2] == N) continue;
                out.push_back({x0 + p[i] * u, top + p[i + 1] * u, x0 + p[i + 2] * u,
                               top + p[i + 3] * u});
            }
        }
        x0 += advance;
    }
    return out;
}

void drawText(Canvas& cv, const std::string& text, float cx, float top, float height, Rgba colour,
              float weight) {
    float half = 0;
    const auto segs = layoutText(text, cx, top, height, half);
    const float r = weight / 2;
    auto sdf = [&](float x, float y) {
        float d = 1e9f;
        for (const Segment& s : segs) d = std::min(d, sdSegment(x, y, s.ax, s.ay, s.bx, s.by));
        return d - r;
    };
    const Rect box = around(cx, top + height / 2, half + r, height / 2 + r, 4);
    cv.fill(box, [&](float x, float y) { return sdf(x - 3, y - 4); }, Rgba{0, 0, 0, 0.35f}, 4);
    cv.fill(box, sdf, colour);
}

// Draws `picture` with its top-left corner at (x, y), pixel for pixel.
void blit(Canvas& cv, const Image& picture, float x, float y) {
    const float w = float(picture.width), h = float(picture.height);
    cv.fill(
        {x, y, x + w, y + h}, [&](float px, float py) { return sdBox(px, py, x + w / 2, y + h / 2, w / 2, h / 2) - 1; },
        [&](float px, float py) {
            int ix = std::clamp(int(px - x), 0, picture.width - 1);
            int iy = std::clamp(int(py - y), 0, picture.height - 1);
            const std::uint8_t* p = picture.pixel(ix, iy);
            return Rgba{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
        },
        0.01f);
}

}  // namespace

namespace {
// What every card has: a deep night-blue gradient with a glow in the spinner's colour, the frame,
// the game's name at the top and the spinner of `slot` below it.
Canvas cardWithSpinner(int slot) {
    constexpr int kSize = 720;
    const float size = kSize, half = size / 2;
    Canvas cv(kSize, kSize);
    const SpinnerDesign& design = spinnerDesign(slot);
    cv.paintSmooth(8, [&](float, float y) {
        return mix(Rgba{0.16f, 0.10f, 0.34f, 1}, Rgba{0.04f, 0.05f, 0.14f, 1}, clamp01(y / size));
    });
    const Color g = design.glow;
    cv.paintAdd(cv.whole(), [&](float x, float y) {
        float d = length(x - half, y - 290) / 250;
        return Rgba{g.r, g.g, g.b, 0.55f * std::exp(-d * d * 2.2f)};
    });
    cv.fill(cv.whole(), [&](float x, float y) { return std::fabs(sdBox(x, y, half, half, half - 18, half - 18, 36)) - 3; },
            Rgba{1, 0.83f, 0.3f, 0.85f});

    drawText(cv, "TWIRL", half, 46, 54, Rgba{1, 0.84f, 0.3f, 1}, 11);
    const ImagePtr spinner = detail::makeSpinnerPicture(slot, "card spinner", 300);
    blit(cv, *spinner, half - 150, 130);
    return cv;
}
}  // namespace

ImagePtr shareCard(int slot, int spins, int best) {
    Canvas cv = cardWithSpinner(slot);
    const float half = 360;
    drawText(cv, std::to_string(std::max(0, spins)), half, 452, 96, Rgba{1, 1, 1, 1}, 17);
    drawText(cv, spins == 1 ? "SPIN" : "SPINS", half, 572, 34, Rgba{0.78f, 0.84f, 1, 1}, 7);
    drawText(cv, "BEST " + std::to_string(std::max(0, best)), half, 634, 34,
             Rgba{1, 0.84f, 0.3f, 1}, 7);
    return cv.toImage("share card");
}

ImagePtr giftCard(int slot) {
    Canvas cv = cardWithSpinner(slot);
    const float half = 360;
    std::string name = spinnerDesign(slot).name;
    for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
    drawText(cv, "NEW SPINNER", half, 470, 54, Rgba{1, 1, 1, 1}, 11);
    drawText(cv, name, half, 576, 40, Rgba{1, 0.84f, 0.3f, 1}, 8);
    return cv.toImage("gift card");
}

}  // namespace assets
