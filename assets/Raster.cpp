/*
 * Computes signed distances to arcs and polygons, lists the corners of stars, makes repeatable
 * noise and turns a float canvas into an 8-bit image. The distance functions take one point at a
 * time, so they fit the per-pixel loop of Canvas::fill, and sdPolygon accepts the list that
 * starPoints returns. None of the functions keeps state between calls; toImage reads the canvas
 * and leaves it unchanged.
 */
#include "assets/Raster.h"

#include <memory>

namespace assets::raster {

Arc::Arc(float cx_, float cy_, float r_, float w_, float mid, float half)
    : cx(cx_), cy(cy_), r(r_), w(w_) {
    // Turning the point by `rot` puts the arc's middle along +y; then it is folded onto x >= 0.
    float rot = 1.5707963f - mid;
    // (sx, sy) is the unit vector to the arc's end in the turned, folded frame: half = 0 gives (0,
    // 1), a quarter turn gives (1, 0).
    c = std::cos(rot), s = std::sin(rot), sx = std::sin(half), sy = std::cos(half);
}

float Arc::operator()(float px, float py) const {
    float dx = px - cx, dy = py - cy;
    float x = std::fabs(dx * c - dy * s), y = dx * s + dy * c;
    // The cross product tells whether the point lies at a wider angle from +y than the end. If so,
    // the nearest place is the end point itself, which makes the round cap; otherwise it is the
    // circle.
    float d = (sy * x > sx * y) ? length(x - sx * r, y - sy * r) : std::fabs(length(x, y) - r);
    return d - w * 0.5f;
}

// Repeats the constructor's sines and cosines on each call; for many points of one arc, build an
// Arc once and call that.
float sdArc(float px, float py, float cx, float cy, float r, float w, float mid, float half) {
    return Arc(cx, cy, r, w, mid, half)(px, py);
}

// Needs at least one point, since v[0] is read before the loop. The points may run in either
// direction.
float sdPolygon(float px, float py, const std::vector<Vec2>& v) {
    std::size_t n = v.size();
    float d = (px - v[0].x) * (px - v[0].x) + (py - v[0].y) * (py - v[0].y);
    float sign = 1;
    // j trails i and starts at the last point, so the closing edge is included.
    for (std::size_t i = 0, j = n - 1; i < n; j = i, ++i) {
        float ex = v[j].x - v[i].x, ey = v[j].y - v[i].y;
        float wx = px - v[i].x, wy = py - v[i].y;
        float h = clamp01((wx * ex + wy * ey) / (ex * ex + ey * ey));
        float bx = wx - ex * h, by = wy - ey * h;
        d = std::min(d, bx * bx + by * by);
        bool c1 = py >= v[i].y, c2 = py<v[j].y, c3 = ex * wy> ey * wx;
        // Each edge that crosses the point's row on one side flips the sign. The >= and < pair
        // counts a corner shared by two edges once.
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sign = -sign;
    }
    return sign * std::sqrt(d);
}

std::vector<Vec2> starPoints(float cx, float cy, float outer, float inner, int points,
                             float start) {
    std::vector<Vec2> pts;
    bool star = inner != outer;
    // Five points with differing radii give 10 corners, 36 degrees apart, the even ones on
    // `outer`.
    int count = star ? points * 2 : points;
    for (int i = 0; i < count; ++i) {
        float a = start + 6.2831853f * float(i) / float(count);
        float r = (star && (i % 2)) ? inner : outer;
        pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return pts;
}

static float latticeValue(int x, int y, std::uint32_t seed) {
    std::uint32_t h =
        std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + seed * 2246822519u;
    // Unsigned arithmetic wraps, so negative coordinates hash without overflow.
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return float(h & 0xFFFFFF) * (1.0f / 16777215.0f);
}

float valueNoise(float x, float y, std::uint32_t seed) {
    // floor, not truncation, keeps the fraction in range left of zero: x = -0.3 gives ix = -1 and
    // fx = 0.7.
    int ix = int(std::floor(x)), iy = int(std::floor(y));
    float fx = x - float(ix), fy = y - float(iy);
    float ux = fx * fx * (3 - 2 * fx), uy = fy * fy * (3 - 2 * fy);
    float a = latticeValue(ix, iy, seed), b = latticeValue(ix + 1, iy, seed);
    float c = latticeValue(ix, iy + 1, seed), d = latticeValue(ix + 1, iy + 1, seed);
    return (a + (b - a) * ux) + ((c + (d - c) * ux) - (a + (b - a) * ux)) * uy;
}

static std::uint8_t toByte(float v) {
    int b = int(v * 255.0f + 0.5f);
    return std::uint8_t(b < 0 ? 0 : (b > 255 ? 255 : b));
}

ImagePtr Canvas::toImage(std::string name) const {
    auto image = std::make_shared<Image>(std::move(name), w_, h_);
    std::uint8_t* out = image->rgba.data();
    std::vector<std::uint8_t> known(std::size_t(w_) * h_, 0);
    std::size_t clear = 0;
    for (std::size_t i = 0, n = std::size_t(w_) * h_; i < n; ++i) {
        const float* p = &px_[i * 4];
        // Testing the rounded alpha also keeps zero out of the division below.
        std::uint8_t ab = toByte(p[3]);
        if (ab == 0) {
            ++clear;
            continue;
        }
        // Premultiplied to straight colour (nothing to divide when the pixel is opaque).
        float inv = ab == 255 ? 1.0f : 1.0f / p[3];
        out[i * 4 + 0] = toByte(p[0] * inv);
        out[i * 4 + 1] = toByte(p[1] * inv);
        out[i * 4 + 2] = toByte(p[2] * inv);
        out[i * 4 + 3] = ab;
        known[i] = 1;
    }
    if (clear == 0) return image;
    // Two passes of colour bleeding into transparent neighbours (alpha stays 0).
    for (int pass = 0; pass < 2; ++pass) {
        // Marks go into a copy, so colour moves one pixel per pass; marking `known` directly would
        // let it run along a whole row.
        std::vector<std::uint8_t> next = known;
        for (int y = 0; y < h_; ++y) {
            const std::uint8_t* row = &known[std::size_t(y) * w_];
            for (int x = 0; x < w_; ++x) {
                if (row[x]) continue;
                std::size_t i = std::size_t(y) * w_ + x, j;
                if (x + 1 < w_ && row[x + 1])
                    j = i + 1;
                else if (x > 0 && row[x - 1])
                    j = i - 1;
                else if (y + 1 < h_ && known[i + w_])
                    j = i + w_;
                else if (y > 0 && known[i - w_])
                    j = i - w_;
                else
                    continue;
                out[i * 4 + 0] = out[j * 4 + 0];
                out[i * 4 + 1] = out[j * 4 + 1];
                out[i * 4 + 2] = out[j * 4 + 2];
                next[i] = 1;
            }
        }
        known.swap(next);
    }
    return image;
}

}  // namespace assets::raster
