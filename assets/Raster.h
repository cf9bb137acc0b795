#pragma once
// A small anti-aliased rasteriser for the generated textures: shapes are signed distance
// functions in pixels (negative inside), so every edge gets an analytic one-pixel coverage ramp,
// and wider ramps give soft shadows and glows. The canvas holds premultiplied float RGBA.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Image.h"
#include "platform/Types.h"

namespace assets::raster {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;  // straight alpha
};

inline Rgba rgba(const Color& c, float alpha = 1) { return {c.r, c.g, c.b, c.a * alpha}; }
inline Rgba rgba(float r, float g, float b, float a = 1) { return {r, g, b, a}; }
inline Rgba mix(const Rgba& x, const Rgba& y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
            x.a + (y.a - x.a) * t};
}
inline Rgba scaled(const Rgba& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

inline float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline float smoothstep(float e0, float e1, float x) {
    float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}
inline float length(float x, float y) { return std::sqrt(x * x + y * y); }

// ---- Signed distances (pixels; negative inside) -------------------------------------------------

inline float sdCircle(float px, float py, float cx, float cy, float r) {
    return length(px - cx, py - cy) - r;
}
// Rounded box centred on (cx, cy) with half sizes (hw, hh) and corner radius r.
inline float sdBox(float px, float py, float cx, float cy, float hw, float hh, float r = 0) {
    float qx = std::fabs(px - cx) - hw + r, qy = std::fabs(py - cy) - hh + r;
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return length(ox, oy) + std::min(std::max(qx, qy), 0.0f) - r;
}
// Distance to the segment a-b (a capsule when the half width is subtracted).
inline float sdSegment(float px, float py, float ax, float ay, float bx, float by) {
    float pax = px - ax, pay = py - ay, bax = bx - ax, bay = by - ay;
    float h = clamp01((pax * bax + pay * bay) / (bax * bax + bay * bay));
    return length(pax - bax * h, pay - bay * h);
}
inline float sdCapsule(float px, float py, float ax, float ay, float bx, float by, float r) {
    return sdSegment(px, py, ax, ay, bx, by) - r;
}
// An ellipse (approximate distance, exact edge).
inline float sdEllipse(float px, float py, float cx, float cy, float rx, float ry) {
    float k = length((px - cx) / rx, (py - cy) / ry);
    return (k - 1) * std::min(rx, ry);
}
// A ring of radius r and width w.
inline float sdRing(float px, float py, float cx, float cy, float r, float w) {
    return std::fabs(length(px - cx, py - cy) - r) - w * 0.5f;
}
// An arc of radius r and width w with round ends, centred on the direction `mid` (radians,
// image coordinates: 0 = right, positive = clockwise on the image since y points down), spanning
// +-half radians.
struct Arc {
    float cx, cy, r, w, c, s, sx, sy;
    Arc(float cx, float cy, float r, float w, float mid, float half);
    float operator()(float px, float py) const;
};
float sdArc(float px, float py, float cx, float cy, float r, float w, float mid, float half);
// A closed polygon (exact signed distance).
float sdPolygon(float px, float py, const std::vector<Vec2>& pts);

inline float opUnion(float a, float b) { return std::min(a, b); }
inline float opSubtract(float a, float b) { return std::max(a, -b); }
inline float opIntersect(float a, float b) { return std::max(a, b); }
inline float opSmoothUnion(float a, float b, float k) {
    float h = clamp01(0.5f + 0.5f * (b - a) / k);
    return b + (a - b) * h - k * h * (1 - h);
}

// Points of a regular star (or polygon when inner == outer), first point at angle `start`
// (radians, image coordinates).
std::vector<Vec2> starPoints(float cx, float cy, float outer, float inner, int points, float start);

// ---- Deterministic noise --------------------------------------------------------------------

struct Rng {
    std::uint32_t state;
    explicit Rng(std::uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}
    std::uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    float uniform() { return float(next() >> 8) * (1.0f / 16777216.0f); }  // [0, 1)
    float range(float lo, float hi) { return lo + (hi - lo) * uniform(); }
};

// Smooth value noise in [0, 1] with a lattice of one unit.
float valueNoise(float x, float y, std::uint32_t seed);

// ---- Canvas ---------------------------------------------------------------------------------

enum class Blend { Over, Add, Erase };

struct Rect {
    float x0, y0, x1, y1;
};

class Canvas {
  public:
    Canvas(int w, int h) : w_(w), h_(h), px_(std::size_t(w) * h * 4, 0.0f) {}

    int width() const { return w_; }
    int height() const { return h_; }
    Rect whole() const { return {0, 0, float(w_), float(h_)}; }

    // Sets every pixel from `paint(x, y)` (pixel centres), replacing what is there.
    template <class Paint>
    void paintAll(Paint&& paint) {
        for (int y = 0; y < h_; ++y) {
            float* p = &px_[std::size_t(y) * w_ * 4];
            for (int x = 0; x < w_; ++x, p += 4) {
                Rgba c = paint(x + 0.5f, y + 0.5f);
                p[0] = c.r * c.a, p[1] = c.g * c.a, p[2] = c.b * c.a, p[3] = c.a;
            }
        }
    }

    // As paintAll for smooth pictures: `paint` is evaluated every `step` pixels and blended in
    // between, which makes gradients and glows cheap.
    template <class Paint>
    void paintSmooth(int step, Paint&& paint) {
        int gw = w_ / step + 2, gh = h_ / step + 2;
        std::vector<float> grid(std::size_t(gw) * gh * 4), row(std::size_t(gw) * 4);
        for (int j = 0; j < gh; ++j) {
            for (int i = 0; i < gw; ++i) {
                Rgba c = paint(float(i * step), float(j * step));
                float* g = &grid[(std::size_t(j) * gw + i) * 4];
                g[0] = c.r * c.a, g[1] = c.g * c.a, g[2] = c.b * c.a, g[3] = c.a;
            }
        }
        float inv = 1.0f / float(step);
        for (int y = 0; y < h_; ++y) {
            float gy = (y + 0.5f) * inv;
            int j = std::min(int(gy), gh - 2);
            float fy = gy - float(j);
            const float* top = &grid[std::size_t(j) * gw * 4];
            const float* bottom = top + std::size_t(gw) * 4;
            for (int k = 0; k < gw * 4; ++k) row[k] = top[k] + (bottom[k] - top[k]) * fy;
            float* p = &px_[std::size_t(y) * w_ * 4];
            for (int x = 0; x < w_; ++x, p += 4) {
                float gx = (x + 0.5f) * inv;
                int i = std::min(int(gx), gw - 2);
                float fx = gx - float(i);
                const float* a = &row[std::size_t(i) * 4];
                for (int k = 0; k < 4; ++k) p[k] = a[k] + (a[k + 4] - a[k]) * fx;
            }
        }
    }

    // Adds light: `paint(x, y)` (its colour times its alpha) is added within `box`.
    template <class Paint>
    void paintAdd(Rect box, Paint&& paint) {
        int x0 = std::max(0, int(std::floor(box.x0))), y0 = std::max(0, int(std::floor(box.y0)));
        int x1 = std::min(w_, int(std::ceil(box.x1))), y1 = std::min(h_, int(std::ceil(box.y1)));
        for (int y = y0; y < y1; ++y) {
            float* p = &px_[(std::size_t(y) * w_ + x0) * 4];
            for (int x = x0; x < x1; ++x, p += 4) {
                Rgba c = paint(x + 0.5f, y + 0.5f);
                if (c.a <= 0) continue;
                p[0] += c.r * c.a, p[1] += c.g * c.a, p[2] += c.b * c.a;
                p[3] = std::min(1.0f, p[3] + c.a);
            }
        }
    }

    // Draws a shape: within `box`, each pixel whose centre (x, y) has signed distance
    // `sdf(x, y)` is covered by a ramp `feather` pixels wide centred on the edge, and takes the
    // colour `paint(x, y)`.
    template <class Sdf, class Paint>
    void fill(Rect box, Sdf&& sdf, Paint&& paint, float feather = 1, Blend blend = Blend::Over) {
        int x0 = std::max(0, int(std::floor(box.x0))), y0 = std::max(0, int(std::floor(box.y0)));
        int x1 = std::min(w_, int(std::ceil(box.x1))), y1 = std::min(h_, int(std::ceil(box.y1)));
        float inv = 1.0f / std::max(feather, 1e-3f);
        bool smooth = feather > 1.5f;
        for (int y = y0; y < y1; ++y) {
            float* p = &px_[(std::size_t(y) * w_ + x0) * 4];
            for (int x = x0; x < x1; ++x, p += 4) {
                float fx = x + 0.5f, fy = y + 0.5f;
                float cov = clamp01(0.5f - sdf(fx, fy) * inv);
                if (cov <= 0) continue;
                if (smooth) cov = cov * cov * (3 - 2 * cov);
                Rgba c = paint(fx, fy);
                float a = c.a * cov;
                if (blend == Blend::Over) {
                    float k = 1 - a;
                    p[0] = c.r * a + p[0] * k, p[1] = c.g * a + p[1] * k;
                    p[2] = c.b * a + p[2] * k, p[3] = a + p[3] * k;
                } else if (blend == Blend::Add) {
                    p[0] += c.r * a, p[1] += c.g * a, p[2] += c.b * a;
                    p[3] = std::min(1.0f, p[3] + a);
                } else {  // Erase: cut the shape out of what is there
                    float k = 1 - a;
                    p[0] *= k, p[1] *= k, p[2] *= k, p[3] *= k;
                }
            }
        }
    }

    template <class Sdf>
    void fill(Rect box, Sdf&& sdf, Rgba colour, float feather = 1, Blend blend = Blend::Over) {
        fill(
            box, sdf, [colour](float, float) { return colour; }, feather, blend);
    }

    // To straight-alpha RGBA8. Fully transparent pixels take the colour of a neighbour, so that
    // bilinear filtering does not darken anti-aliased edges.
    ImagePtr toImage(std::string name) const;

  private:
    int w_, h_;
    std::vector<float> px_;
};

// A signed distance sampled once per pixel centre, so that several layers can share it. Away from
// the edge (further than `near` pixels) it is sampled every few pixels and interpolated.
class Field {
  public:
    template <class Sdf>
    Field(int w, int h, Sdf&& sdf, float near = 12) : w_(w), h_(h), d_(std::size_t(w) * h) {
        const int step = 4;
        int gw = w / step + 2, gh = h / step + 2;
        std::vector<float> g(std::size_t(gw) * gh);
        for (int j = 0; j < gh; ++j)
            for (int i = 0; i < gw; ++i)
                g[std::size_t(j) * gw + i] = sdf(float(i * step), float(j * step));
        for (int j = 0; j + 1 < gh; ++j) {
            for (int i = 0; i + 1 < gw; ++i) {
                float a = g[std::size_t(j) * gw + i], b = g[std::size_t(j) * gw + i + 1];
                float c = g[std::size_t(j + 1) * gw + i], d = g[std::size_t(j + 1) * gw + i + 1];
                bool far =
                    std::min({std::fabs(a), std::fabs(b), std::fabs(c), std::fabs(d)}) > near &&
                    ((a > 0) == (b > 0)) && ((a > 0) == (c > 0)) && ((a > 0) == (d > 0));
                for (int y = j * step; y < std::min(h, (j + 1) * step); ++y) {
                    for (int x = i * step; x < std::min(w, (i + 1) * step); ++x) {
                        float fx = (x + 0.5f) / step - i, fy = (y + 0.5f) / step - j;
                        d_[std::size_t(y) * w + x] =
                            far ? (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy
                                : sdf(x + 0.5f, y + 0.5f);
                    }
                }
            }
        }
    }
    // At a pixel centre, offset by whole pixels (outside the picture: far outside the shape).
    float at(float x, float y) const {
        int ix = int(std::floor(x)), iy = int(std::floor(y));
        if (ix < 0 || iy < 0 || ix >= w_ || iy >= h_) return 1e6f;
        return d_[std::size_t(iy) * w_ + ix];
    }

  private:
    int w_, h_;
    std::vector<float> d_;
};

// A bounding box around (cx, cy) with half sizes (hw, hh) plus a margin.
inline Rect around(float cx, float cy, float hw, float hh, float margin = 2) {
    return {cx - hw - margin, cy - hh - margin, cx + hw + margin, cy + hh + margin};
}

}  // namespace assets::raster
