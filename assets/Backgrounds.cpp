// The background pictures shown behind the spinner: 360 x 640 (the renderer scales them to the
// screen), dark enough for the spinner's glow to show, with a calm middle where it sits.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "assets/Internal.h"
#include "assets/Raster.h"

namespace assets::detail {
namespace {

using namespace raster;
constexpr int W = 360, H = 640;
constexpr float kPi = 3.14159265f;
constexpr float kCx = W * 0.5f, kCy = H * 0.47f;  // where the spinner sits

Rgba add(Rgba c, Rgba light, float k) {
    return {c.r + light.r * k, c.g + light.g * k, c.b + light.b * k, 1};
}

// A soft light behind the spinner and darker corners, shared by all pictures.
Rgba finish(Rgba c, float x, float y, Rgba light, float strength) {
    float dx = (x - kCx) / W, dy = (y - kCy) / W;
    float d2 = dx * dx + dy * dy;
    c = add(c, light, strength * std::exp(-d2 / 0.06f));
    float ex = (x - W * 0.5f) / (W * 0.5f), ey = (y - H * 0.5f) / (H * 0.5f);
    float v = 1 - 0.45f * smoothstep(0.5f, 1.5f, std::sqrt(ex * ex + ey * ey));
    return {c.r * v, c.g * v, c.b * v, 1};
}

// Soft out-of-focus discs, each a little brighter at its rim.
void bokeh(Canvas& cv, Rng& rng, int count, const std::vector<Rgba>& palette, float rMin,
           float rMax, float alpha) {
    for (int i = 0; i < count; ++i) {
        float x = rng.range(-20, W + 20), y = rng.range(-20, H + 20), r = rng.range(rMin, rMax);
        // Keep the middle calm.
        float dx = (x - kCx) / W, dy = (y - kCy) / W;
        float near = std::exp(-(dx * dx + dy * dy) / 0.04f);
        Rgba c = palette[rng.next() % palette.size()];
        float a = alpha * rng.range(0.5f, 1.2f) * (1 - 0.8f * near);
        Rect box = around(x, y, r, r, 6);
        float soft = rng.range(1.5f, 5.0f);
        cv.fill(
            box, [=](float px, float py) { return sdCircle(px, py, x, y, r); },
            Rgba{c.r, c.g, c.b, a}, soft, Blend::Add);
        cv.fill(
            box, [=](float px, float py) { return sdRing(px, py, x, y, r - 1.5f, 2.0f); },
            Rgba{c.r, c.g, c.b, a * 0.8f}, 1.5f, Blend::Add);
    }
}

void stars(Canvas& cv, Rng& rng, int count, float yMax) {
    for (int i = 0; i < count; ++i) {
        float x = rng.range(0, W), y = rng.range(0, yMax), r = rng.range(0.4f, 1.3f);
        float a = rng.range(0.3f, 1.0f);
        cv.fill(
            around(x, y, r, r, 3), [=](float px, float py) { return sdCircle(px, py, x, y, r); },
            Rgba{1, 1, 1, a}, 1.2f, Blend::Add);
        if (rng.uniform() < 0.06f) {  // a few twinkle
            for (int k = 0; k < 2; ++k) {
                float hx = k ? 0.0f : 5.0f, hy = k ? 5.0f : 0.0f;
                cv.fill(
                    around(x, y, 6, 6, 2),
                    [=](float px, float py) {
                        return sdCapsule(px, py, x - hx, y - hy, x + hx, y + hy, 0.35f);
                    },
                    Rgba{1, 1, 1, a * 0.7f}, 1.5f, Blend::Add);
            }
        }
    }
}

// 0: deep indigo with pink, violet and cyan bokeh.
void midnightBokeh(Canvas& cv) {
    cv.paintSmooth(4, [](float x, float y) {
        Rgba c = mix({0.05f, 0.04f, 0.16f, 1}, {0.13f, 0.05f, 0.24f, 1}, y / H);
        return finish(c, x, y, {0.32f, 0.22f, 0.6f, 1}, 0.55f);
    });
    Rng rng(0xB0CE4u);
    bokeh(cv, rng, 46, {{1.0f, 0.35f, 0.75f, 1}, {0.55f, 0.35f, 1.0f, 1}, {0.3f, 0.85f, 1.0f, 1}},
          6, 38, 0.12f);
    bokeh(cv, rng, 30, {{1.0f, 0.7f, 0.9f, 1}, {0.7f, 0.9f, 1.0f, 1}}, 2, 6, 0.3f);
}

// 1: a teal deep sea with slow rays fanning out from behind the spinner.
void oceanRays(Canvas& cv) {
    cv.paintSmooth(4, [](float x, float y) {
        float dx = x - kCx, dy = y - kCy;
        float r = std::sqrt(dx * dx + dy * dy) / H;
        Rgba c = mix({0.03f, 0.26f, 0.33f, 1}, {0.01f, 0.05f, 0.13f, 1}, clamp01(r * 1.7f));
        float a = std::atan2(dy, dx);
        float rays = 0.5f + 0.5f * std::cos(14 * a + 1.3f * std::sin(3 * a));
        c = add(c, {0.2f, 0.6f, 0.7f, 1},
                0.07f * rays * smoothstep(0.05f, 0.25f, r) * (1 - smoothstep(0.4f, 0.9f, r)));
        return finish(c, x, y, {0.15f, 0.55f, 0.6f, 1}, 0.45f);
    });
    Rng rng(0x0CEA7u);
    bokeh(cv, rng, 60, {{0.5f, 1.0f, 0.95f, 1}, {0.4f, 0.75f, 1.0f, 1}}, 1.5f, 5, 0.35f);
}

// 2: a neon grid running to a glowing horizon, stars above.
void neonGrid(Canvas& cv) {
    const float horizon = H * 0.66f;
    cv.paintSmooth(4, [=](float x, float y) {
        Rgba c = y < horizon ? mix({0.05f, 0.02f, 0.12f, 1}, {0.26f, 0.05f, 0.26f, 1},
                                   std::pow(y / horizon, 2.2f))
                             : mix({0.12f, 0.02f, 0.16f, 1}, {0.04f, 0.01f, 0.07f, 1},
                                   (y - horizon) / (H - horizon));
        c = add(c, {1.0f, 0.3f, 0.7f, 1}, 0.35f * std::exp(-std::fabs(y - horizon) / 14));
        return finish(c, x, y, {0.5f, 0.2f, 0.55f, 1}, 0.4f);
    });
    // The floor's lines: rows closer together toward the horizon, columns meeting there.
    cv.paintAdd({0, horizon, float(W), float(H)}, [=](float x, float y) {
        float depth = (y - horizon) / (H - horizon);
        float z = 1.0f / std::max(depth, 0.02f);
        float rowPhase = std::fabs(std::fmod(z * 1.6f, 1.0f) - 0.5f);
        float rowPx = 1.0f / ((H - horizon) / (z * z * 1.6f));  // phase per pixel down the screen
        float rowDist = (0.5f - rowPhase) / rowPx;              // pixels to the nearest row
        float col = std::fabs(x - kCx) / (W * 0.5f) * z * 2.0f + 0.5f;
        float colPhase = std::fabs(std::fmod(col, 1.0f) - 0.5f);
        float colDist = (0.5f - colPhase) / (z * 2.0f / (W * 0.5f));
        float fade = smoothstep(0.0f, 0.35f, depth);
        float row = std::exp(-rowDist * rowDist / 1.5f),
              column = std::exp(-colDist * colDist / 1.5f);
        Rgba c{0.9f * row + 0.3f * column, 0.3f * row + 0.8f * column, 1.0f * row + 1.0f * column,
               1};
        c.a = 0.5f * fade;
        return c;
    });
    Rng rng(0x9E0Bu);
    stars(cv, rng, 120, horizon - 20);
}

// 3: a starry night over dark hills, with a faint milky band.
void starryNight(Canvas& cv) {
    cv.paintSmooth(4, [](float x, float y) {
        Rgba c = mix({0.02f, 0.03f, 0.1f, 1}, {0.16f, 0.08f, 0.26f, 1}, std::pow(y / H, 1.5f));
        float band = std::exp(-std::pow((y - 0.8f * x - 40) / 90, 2.0f));
        float n = valueNoise(x / 40, y / 40, 7) * 0.6f + valueNoise(x / 13, y / 13, 8) * 0.4f;
        c = add(c, {0.45f, 0.4f, 0.7f, 1}, 0.18f * band * n);
        return finish(c, x, y, {0.3f, 0.3f, 0.6f, 1}, 0.4f);
    });
    Rng rng(0x57A25u);
    stars(cv, rng, 260, H);
    for (int layer = 0; layer < 2; ++layer) {
        float base = H * (layer ? 0.9f : 0.84f);
        Rgba colour = layer ? Rgba{0.02f, 0.02f, 0.05f, 1} : Rgba{0.06f, 0.05f, 0.13f, 1};
        std::vector<float> ridge(W);  // the hills' top edge, column by column
        for (int x = 0; x < W; ++x) {
            float fx = x + 0.5f;
            ridge[x] = base - 50 * valueNoise(fx / 70 + layer * 9, 0.5f, 21 + layer) -
                       18 * valueNoise(fx / 23, 3.5f, 31 + layer);
        }
        cv.fill(
            {0, base - 80, float(W), float(H)},
            [&](float x, float y) { return ridge[std::min(W - 1, int(x))] - y; }, colour);
    }
}

// Distance (in cell units) from the nearest hexagon edge, and which cell the point is in.
float hexEdge(float x, float y, std::uint32_t& cell) {
    const float sx = 1.0f, sy = 1.7320508f;
    float ax = std::floor(x / sx) + 0.5f, ay = std::floor(y / sy) + 0.5f;
    float bx = std::floor((x - 0.5f) / sx) + 0.5f, by = std::floor((y - 1.0f) / sy) + 0.5f;
    float hx = x - ax * sx, hy = y - ay * sy;
    float gx = x - (bx + 0.5f) * sx, gy = y - (by + 0.5f) * sy;
    int ci = int(std::floor(ax)) * 2, cj = int(std::floor(ay)) * 2;
    if (gx * gx + gy * gy < hx * hx + hy * hy) {
        hx = gx, hy = gy;
        ci = int(std::floor(bx)) * 2 + 1, cj = int(std::floor(by)) * 2 + 1;
    }
    std::uint32_t h = std::uint32_t(ci) * 73856093u ^ std::uint32_t(cj) * 19349663u;
    cell = (h ^ (h >> 13)) * 1274126177u;
    hx = std::fabs(hx), hy = std::fabs(hy);
    return 0.5f - std::max(hx * 0.5f * sx + hy * 0.5f * sy, hx);
}

// 4: a dark honeycomb, some cells lit, a cyan glow behind the spinner.
void hexTech(Canvas& cv) {
    cv.paintSmooth(4, [](float x, float y) {
        Rgba c = mix({0.04f, 0.06f, 0.1f, 1}, {0.02f, 0.03f, 0.06f, 1}, y / H);
        return finish(c, x, y, {0.1f, 0.6f, 0.8f, 1}, 0.5f);
    });
    cv.paintAdd(cv.whole(), [](float x, float y) {
        const float cell = 34;
        float u = x / cell, v = y / cell;
        std::uint32_t id = 0;
        float e = hexEdge(u, v, id) * cell;  // pixels from the nearest edge
        bool lit = (id >> 28) >= 13;         // some cells glow faintly
        if (e > 6 && !lit) return Rgba{0, 0, 0, 0};
        float fill = lit ? 0.06f * smoothstep(0.0f, 5.0f, e) : 0.0f;
        if (e > 6) return Rgba{0.2f, 0.72f, 1.0f, fill};
        float n = 0.5f + 0.5f * std::sin(x / 57) * std::sin(y / 73 + 1);
        float line = std::exp(-e * e / 2.0f) * (0.35f + n) * 0.2f;
        return Rgba{0.2f, 0.72f, 1.0f, line + fill};
    });
}

// 5: aurora curtains over a deep blue night: each a wavy band with a sharp lower edge, fading
// upward, streaked.
void aurora(Canvas& cv) {
    cv.paintSmooth(4, [](float x, float y) {
        Rgba c = mix({0.01f, 0.03f, 0.09f, 1}, {0.02f, 0.09f, 0.15f, 1}, y / H);
        const Rgba tones[3] = {
            {0.25f, 1.0f, 0.6f, 1}, {0.25f, 0.75f, 1.0f, 1}, {0.75f, 0.35f, 1.0f, 1}};
        for (int i = 0; i < 3; ++i) {
            float edge = H * (0.2f + 0.1f * i) + 34 * std::sin(x / 80 + i * 2.1f) +
                         12 * std::sin(x / 29 + i * 1.3f);
            float d = (y - edge) / 60;  // negative above the edge
            float curtain = d < 0 ? std::exp(d * 1.5f) : std::exp(-d * d * 50);
            float streak = 0.7f + 0.3f * std::sin(x / 4.5f + 2.5f * std::sin(x / 37 + i));
            c = add(c, tones[i], (0.22f - 0.05f * i) * curtain * streak);
        }
        return finish(c, x, y, {0.2f, 0.5f, 0.6f, 1}, 0.35f);
    });
    Rng rng(0xA0202u);
    stars(cv, rng, 140, H);
}

}  // namespace

ImagePtr makeBackground(std::string_view view) {
    const std::string name(view);
    using Painter = void (*)(Canvas&);
    static const Painter painters[] = {midnightBokeh, oceanRays, neonGrid,
                                       starryNight,   hexTech,   aurora};
    for (int i = 0; i < 6; ++i) {
        if (name != "background" + std::to_string(i)) continue;
        Canvas cv(W, H);
        painters[i](cv);
        // The soft dark vignette of every scene is part of the picture: a layer over the whole
        // screen would cost a screen of blending each frame.
        auto image = std::make_shared<Image>(*cv.toImage(name));
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) {
                float dx = (x + 0.5f - W / 2.0f) / (W / 2.0f), dy = (y + 0.5f - H / 2.0f) / (H / 2.0f);
                float dark = 0.8f * 0.85f * smoothstep(0.55f, 1.3f, std::sqrt(dx * dx + dy * dy));
                std::uint8_t* p = image->pixel(x, y);
                for (int c = 0; c < 3; ++c) p[c] = std::uint8_t(std::lround(p[c] * (1 - dark)));
            }
        return image;
    }
    return nullptr;
}

}  // namespace assets::detail
