#include "platform/backend/sdl/SoftwareTriangles.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/backend/sdl/SdlTesting.h"

namespace swtri {
namespace {

// SDL keeps a corner as whole pixels (its float truncated towards zero) in fixed point with one
// bit below the pixel, so that it can sample at pixel centres.
struct Point {
    int x, y;
};
Point fixedPoint(const SDL_Vertex& v) { return {int(v.position.x) * 2, int(v.position.y) * 2}; }

// AB x AC.
int cross(const Point& a, const Point& b, int cx, int cy) {
    return (b.x - a.x) * (cy - a.y) - (b.y - a.y) * (cx - a.x);
}

// The top-left rule: which edges own the pixel centres that lie exactly on them.
bool topLeft(const Point& a, const Point& b, bool clockwise) {
    if (clockwise) return (a.y == b.y && a.x < b.x) || b.y < a.y;
    return (a.y == b.y && b.x < a.x) || a.y < b.y;
}

bool sameColor(const SDL_Color& a, const SDL_Color& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

std::uint32_t argb(unsigned r, unsigned g, unsigned b, unsigned a) {
    return std::uint32_t(a & 0xFF) << 24 | std::uint32_t(r & 0xFF) << 16 |
           std::uint32_t(g & 0xFF) << 8 | std::uint32_t(b & 0xFF);
}

// SDL's MMX blend of a pixel with its own alpha over the target (BlitRGBtoRGBPixelAlphaMMX):
// each channel s * a / 256 + d * (255 - a) / 256, the alpha channel with 255 for a.
inline std::uint32_t over(std::uint32_t s, std::uint32_t d) {
    const std::uint32_t a = s >> 24;
    if (a == 0) return d;
    if (a == 255) return s;
    const std::uint32_t na = 255 - a;
    auto channel = [&](int shift, std::uint32_t sa) {
        return ((((s >> shift) & 0xFF) * sa) >> 8) + ((((d >> shift) & 0xFF) * na) >> 8);
    };
    return channel(24, 255) << 24 | channel(16, a) << 16 | channel(8, a) << 8 | channel(0, a);
}

// The triangle's pixels (x0..x1, y0..y1, ends excluded) before clipping.
struct Box {
    int x0, y0, x1, y1;
};
inline Box boxOf(const Point& a, const Point& b, const Point& c) {
    const int minX = std::min(a.x, std::min(b.x, c.x)), maxX = std::max(a.x, std::max(b.x, c.x));
    const int minY = std::min(a.y, std::min(b.y, c.y)), maxY = std::max(a.y, std::max(b.y, c.y));
    const int x = minX >> 1, y = minY >> 1;
    return {x, y, x + ((maxX - minX) >> 1), y + ((maxY - minY) >> 1)};
}

Box clipped(Box b, const SDL_Rect& clip) {
    b.x0 = std::max(b.x0, clip.x), b.y0 = std::max(b.y0, clip.y);
    b.x1 = std::min(b.x1, clip.x + clip.w), b.y1 = std::min(b.y1, clip.y + clip.h);
    return b;
}

// Farther out, SDL's integer edge functions could overflow.
constexpr float kMaxPixel = 8191;

}  // namespace

bool linkedSdlMatches() {
    SDL_version v;
    SDL_GetVersion(&v);
    return v.major == 2 && v.minor == 26;
}

bool drawnOneByOne(const SDL_Vertex* v, std::size_t count, const SDL_Rect& clip, SDL_Rect& reach) {
    Box all{clip.x + clip.w, clip.y + clip.h, clip.x, clip.y};
    for (std::size_t i = 0; i + 2 < count; i += 3) {
        const SDL_Vertex* t = v + i;
        const float x0 = t[0].position.x, x1 = t[1].position.x, x2 = t[2].position.x;
        const float y0 = t[0].position.y, y1 = t[1].position.y, y2 = t[2].position.y;
        if (!(std::fabs(x0) < kMaxPixel && std::fabs(x1) < kMaxPixel && std::fabs(x2) < kMaxPixel &&
              std::fabs(y0) < kMaxPixel && std::fabs(y1) < kMaxPixel && std::fabs(y2) < kMaxPixel))
            return false;
        // SDL_RenderGeometry fills two triangles that make an axis-aligned rectangle of one
        // colour as a rectangle; either of them has one colour and two corners level and two
        // plumb.
        if (sameColor(t[0].color, t[1].color) && sameColor(t[1].color, t[2].color) &&
            (x0 == x1 || x1 == x2 || x0 == x2) && (y0 == y1 || y1 == y2 || y0 == y2))
            return false;
        const Point a = fixedPoint(t[0]), b = fixedPoint(t[1]), c = fixedPoint(t[2]);
        if (cross(a, b, c.x, c.y) == 0) continue;  // flat: SDL draws nothing
        const Box box = clipped(boxOf(a, b, c), clip);
        if (box.x1 <= box.x0 || box.y1 <= box.y0) continue;
        all.x0 = std::min(all.x0, box.x0), all.y0 = std::min(all.y0, box.y0);
        all.x1 = std::max(all.x1, box.x1), all.y1 = std::max(all.y1, box.y1);
    }
    reach = all.x1 <= all.x0 || all.y1 <= all.y0
                ? SDL_Rect{0, 0, 0, 0}
                : SDL_Rect{all.x0, all.y0, all.x1 - all.x0, all.y1 - all.y0};
    return true;
}

void fill(std::uint32_t* pixels, int stride, const SDL_Rect& area, const SDL_Rect& clip,
          const SDL_Vertex corners[3], bool blend) {
    const Point d0 = fixedPoint(corners[0]), d1 = fixedPoint(corners[1]),
                d2 = fixedPoint(corners[2]);
    int twiceArea = cross(d0, d1, d2.x, d2.y);
    if (twiceArea == 0) return;
    const Box box = clipped(boxOf(d0, d1, d2), clip);
    if (box.x1 <= box.x0 || box.y1 <= box.y0) return;

    const bool clockwise = twiceArea > 0;
    twiceArea = std::abs(twiceArea);
    const int sign = clockwise ? 1 : -1;
    // Steps of the edge functions per pixel across and down.
    const int stepX0 = sign * (d1.y - d2.y) * 2, stepY0 = sign * (d2.x - d1.x) * 2;
    const int stepX1 = sign * (d2.y - d0.y) * 2, stepY1 = sign * (d0.x - d2.x) * 2;
    const int stepX2 = sign * (d0.y - d1.y) * 2, stepY2 = sign * (d1.x - d0.x) * 2;
    // At the centre of the first pixel.
    const int px = box.x0 * 2 + 1, py = box.y0 * 2 + 1;
    int row0 = sign * cross(d1, d2, px, py);
    int row1 = sign * cross(d2, d0, px, py);
    int row2 = sign * cross(d0, d1, px, py);
    const int bias0 = topLeft(d1, d2, clockwise) ? 0 : -1;
    const int bias1 = topLeft(d2, d0, clockwise) ? 0 : -1;
    const int bias2 = topLeft(d0, d1, clockwise) ? 0 : -1;

    const SDL_Color c0 = corners[0].color, c1 = corners[1].color, c2 = corners[2].color;
    const bool uniform = sameColor(c0, c1) && sameColor(c1, c2);
    const std::uint32_t flat = argb(c0.r, c0.g, c0.b, c0.a);
    // A corner colour mixed by the edge functions is w0 c0 + w1 c1 + w2 c2 over the area, cut to
    // a whole number; in doubles that quotient is exact enough to cut the same way (the sum is
    // far below 2^53, a fraction is at least 1 / area from the next whole number).
    const double areaD = twiceArea;
    auto mixed = [&](double w0, double w1, double w2, Uint8 a, Uint8 b, Uint8 c) {
        return unsigned((w0 * a + w1 * b + w2 * c) / areaD);
    };

    const int width = box.x1 - box.x0;
    row0 += bias0, row1 += bias1, row2 += bias2;  // inside: all three >= 0
    for (int y = box.y0; y < box.y1; ++y, row0 += stepY0, row1 += stepY1, row2 += stepY2) {
        std::uint32_t* line = pixels + std::ptrdiff_t(y - area.y) * stride + (box.x0 - area.x);
        // The row's pixels inside all three edges, [from, to): each edge function is linear
        // along the row, so where it is >= 0 is one run, found by division (a thin triangle
        // would otherwise cost its whole bounding box in tests).
        int from = 0, to = width;
        for (const auto& [w, step] : {std::pair{row0, stepX0}, {row1, stepX1}, {row2, stepX2}}) {
            if (step > 0) {
                if (w < 0) from = std::max(from, int((-long(w) + step - 1) / step));
            } else if (step < 0) {
                to = w < 0 ? 0 : std::min(to, int(long(w) / -step + 1));
            } else if (w < 0) {
                to = 0;
            }
        }
        if (from >= to) continue;
        int w0 = row0 + from * stepX0, w1 = row1 + from * stepX1, w2 = row2 + from * stepX2;
        if (uniform && !blend) {
            std::fill(line + from, line + to, flat);
            continue;
        }
        for (int k = from; k < to; ++k, w0 += stepX0, w1 += stepX1, w2 += stepX2) {
            std::uint32_t color = flat;
            if (!uniform) {
                const double a = w0 - bias0, b = w1 - bias1, c = w2 - bias2;
                color = argb(mixed(a, b, c, c0.r, c1.r, c2.r), mixed(a, b, c, c0.g, c1.g, c2.g),
                             mixed(a, b, c, c0.b, c1.b, c2.b), mixed(a, b, c, c0.a, c1.a, c2.a));
            }
            line[k] = blend ? over(color, line[k]) : color;
        }
    }
}

namespace {
// x / 255 rounded down, exact for 0 <= x <= 255 * 255.
inline unsigned by255(unsigned x) { return (x + 1 + (x >> 8)) >> 8; }

inline std::uint32_t added(std::uint32_t texel, std::uint32_t under, SDL_Color mod) {
    const unsigned a = by255((texel >> 24) * mod.a);
    auto channel = [&](int shift, unsigned m) {
        const unsigned s = by255(by255(((texel >> shift) & 0xFF) * m) * a);
        return std::min(255u, s + ((under >> shift) & 0xFF)) << shift;
    };
    return (under & 0xFF000000u) | channel(16, mod.r) | channel(8, mod.g) | channel(0, mod.b);
}

#if defined(__SSE2__)
inline __m128i by255(__m128i x) {
    const __m128i one = _mm_set1_epi16(1);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8);
}
// Two pixels in 16-bit lanes (b g r a b g r a): the tinted, premultiplied source.
inline __m128i tinted(__m128i texels, __m128i mod) {
    const __m128i s = by255(_mm_mullo_epi16(texels, mod));
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
    return by255(_mm_mullo_epi16(s, alpha));
}
#endif
}  // namespace

void add(std::uint32_t* pixels, int stride, const SDL_Rect& area, const SDL_Rect& rect,
         const std::uint32_t* texels, int texelStride, SDL_Point origin, SDL_Color mod) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i m = _mm_set_epi16(short(mod.a), short(mod.r), short(mod.g), short(mod.b),
                                    short(mod.a), short(mod.r), short(mod.g), short(mod.b));
#endif
    for (int y = rect.y; y < rect.y + rect.h; ++y) {
        std::uint32_t* line = pixels + std::ptrdiff_t(y - area.y) * stride + (rect.x - area.x);
        const std::uint32_t* from =
            texels + std::ptrdiff_t(y - origin.y) * texelStride + (rect.x - origin.x);
        int k = 0;
#if defined(__SSE2__)
        for (; k + 4 <= rect.w; k += 4) {
            const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k));
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + k));
            const __m128i lo = _mm_adds_epu16(tinted(_mm_unpacklo_epi8(t, zero), m),
                                              _mm_unpacklo_epi8(d, zero));
            const __m128i hi = _mm_adds_epu16(tinted(_mm_unpackhi_epi8(t, zero), m),
                                              _mm_unpackhi_epi8(d, zero));
            __m128i sum = _mm_packus_epi16(lo, hi);  // each channel held at 255
            const __m128i keepAlpha = _mm_set1_epi32(int(0xFF000000u));
            sum = _mm_or_si128(_mm_and_si128(d, keepAlpha), _mm_andnot_si128(keepAlpha, sum));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(line + k), sum);
        }
#endif
        for (; k < rect.w; ++k) line[k] = added(from[k], line[k], mod);
    }
}

}  // namespace swtri

namespace {
// SDL's software renderer drawing into a w x h target texture of `format` that holds
// `background`, clipped to `clip`; what it drew read back as ARGB8888.
struct SoftFrame {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* target = nullptr;
    bool ok = false;
    SoftFrame(int w, int h, Uint32 format, const std::vector<std::uint32_t>& background,
              const SDL_Rect& clip) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format);
        renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        target = renderer ? SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_TARGET, w, h)
                          : nullptr;
        ok = target && SDL_UpdateTexture(target, nullptr, background.data(), w * 4) == 0 &&
             SDL_SetRenderTarget(renderer, target) == 0 &&
             SDL_RenderSetClipRect(renderer, &clip) == 0;
    }
    bool read(int w, int h, std::vector<std::uint32_t>& out) {
        out.assign(std::size_t(w) * std::size_t(h), 0);
        return ok && SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, out.data(),
                                          w * 4) == 0;
    }
    ~SoftFrame() {
        if (target) SDL_DestroyTexture(target);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
    }
    SoftFrame(const SoftFrame&) = delete;
    SoftFrame& operator=(const SoftFrame&) = delete;
};
}  // namespace

bool sdltest::addBothWays(int w, int h, bool frameAlpha,
                          const std::vector<std::uint32_t>& background,
                          const std::vector<std::uint32_t>& texels, int tw, int th, int x, int y,
                          const std::uint8_t mod[4], const int clip[4],
                          std::vector<std::uint32_t>& bySdl, std::vector<std::uint32_t>& ours) {
    const SDL_Rect box{clip[0], clip[1], clip[2], clip[3]}, whole{0, 0, w, h};
    const SDL_Rect dst{x, y, tw, th};
    SDL_Rect rect;
    ours = background;
    if (SDL_IntersectRect(&dst, &box, &rect) && SDL_IntersectRect(&rect, &whole, &rect))
        swtri::add(ours.data(), w, whole, rect, texels.data(), tw, {x, y},
                   {mod[0], mod[1], mod[2], mod[3]});
    if (!frameAlpha)
        for (std::uint32_t& p : ours) p |= 0xFF000000u;  // a frame without alpha reads back opaque

    // SDL, as the renderer uses it: a picture copied onto the frame one to one.
    SoftFrame sdl(w, h, frameAlpha ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB888, background,
                  box);
    SDL_Texture* picture = sdl.renderer ? SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_ARGB8888,
                                                            SDL_TEXTUREACCESS_STATIC, tw, th)
                                        : nullptr;
    sdl.ok = sdl.ok && picture && SDL_UpdateTexture(picture, nullptr, texels.data(), tw * 4) == 0 &&
             SDL_SetTextureBlendMode(picture, SDL_BLENDMODE_ADD) == 0 &&
             SDL_SetTextureColorMod(picture, mod[0], mod[1], mod[2]) == 0 &&
             SDL_SetTextureAlphaMod(picture, mod[3]) == 0 &&
             SDL_RenderCopy(sdl.renderer, picture, nullptr, &dst) == 0;
    const bool ok = sdl.read(w, h, bySdl);
    if (picture) SDL_DestroyTexture(picture);
    return ok;
}

bool sdltest::fillTrianglesBothWays(int w, int h, const std::vector<std::uint32_t>& background,
                                    const std::vector<TestCorner>& corners,
                                    const std::vector<bool>& blend, const int clip[4],
                                    std::vector<std::uint32_t>& bySdl,
                                    std::vector<std::uint32_t>& ours, bool& oneByOne) {
    std::vector<SDL_Vertex> v;
    for (const TestCorner& c : corners) v.push_back({{c.x, c.y}, {c.r, c.g, c.b, c.a}, {0, 0}});
    const SDL_Rect box{clip[0], clip[1], clip[2], clip[3]}, whole{0, 0, w, h};
    SDL_Rect reach;
    oneByOne = swtri::drawnOneByOne(v.data(), v.size(), box, reach);
    ours = background;
    if (oneByOne)
        for (std::size_t t = 0; t < blend.size(); ++t)
            swtri::fill(ours.data(), w, whole, box, &v[t * 3], blend[t]);

    // SDL, as the renderer uses it: a target texture, runs of triangles of one blend mode.
    SoftFrame sdl(w, h, SDL_PIXELFORMAT_ARGB8888, background, box);
    for (std::size_t t = 0; sdl.ok && t < blend.size();) {
        std::size_t end = t + 1;
        while (end < blend.size() && blend[end] == blend[t]) ++end;
        SDL_SetRenderDrawBlendMode(sdl.renderer,
                                   blend[t] ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        sdl.ok = SDL_RenderGeometry(sdl.renderer, nullptr, &v[t * 3], int((end - t) * 3), nullptr,
                                    0) == 0;
        t = end;
    }
    return sdl.read(w, h, bySdl);
}
