// The thirty spinner designs and the outline they share between the 3D body and the shop picture.
#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <string>

#include "assets/Internal.h"
#include "platform/Log.h"

namespace assets {
namespace {

// Builds the table of spinner designs and turns a design into an outline by tracing a signed
// distance field. make() derives the proportions, and SpinnerShape joins a core disc and the lobes
// with a smooth union. layOut() casts rays at that shape and shifts the lobes until the outline
// reaches the design's radius; spinnerLayout() runs this once per slot and keeps the result. The
// public functions put the slot through clampSlot() before it indexes an array. The table and
// layouts are function-local statics, so references to them stay valid until the program ends.
constexpr Color hex(unsigned rgb) {
    return {float((rgb >> 16) & 255) / 255.0f, float((rgb >> 8) & 255) / 255.0f,
            float(rgb & 255) / 255.0f, 1.0f};
}

constexpr Color kSilver = hex(0xC8CDD6);
constexpr Color kSteel = hex(0x9AA3AE);
constexpr Color kGold = hex(0xF2C24E);
constexpr Color kCopper = hex(0xE39A72);
constexpr Color kChrome = hex(0x5C626E);

using S = LobeShape;

// Derives the sizes that a table row leaves out. lobes must be 2 to 6: it indexes two seven-entry
// arrays, and entries 0 and 1 give a lobe of size zero.
SpinnerDesign make(const char* name, int lobes, LobeShape shape, Color body, Color accent,
                   Color glow, Color metal, float radius, float tipMix, bool accentRim) {
    SpinnerDesign d;
    d.name = name;
    d.lobes = lobes;
    d.lobeShape = shape;
    d.body = body;
    d.accent = accent;
    d.glow = glow;
    d.metal = metal;
    d.radius = radius;
    d.tipMix = tipMix;
    d.accentRim = accentRim;
    // Proportions follow the lobe count and shape: crowded spinners get smaller lobes.
    const float lobeSize[7] = {0, 0, 50, 47, 42, 38, 35};
    // The core's share of the radius takes over at five and six lobes: Jade, with 5 lobes and
    // radius 166, gets max(40 + 15, 0.5 * 166) = 83, while a three-lobed spinner gets 44 + 15 =
    // 59.
    const float core[7] = {0, 0, 0, 0, 0, 0.5f, 0.56f};
    d.lobeSize = lobeSize[lobes];
    d.weightRadius = d.lobeSize * 0.56f;
    d.hubRadius = lobes >= 5 ? 40 : 44;
    d.coreRadius = std::max(d.hubRadius + 15, core[lobes] * radius);
    d.thickness = 24 + radius * 0.02f;
    d.bevel = 5.5f;
    // A shape that scales lobeSize must do so before weightRadius is taken from it again. A
    // three-lobed Ring goes from 47 to 47.94, and its weight from 26.32 to 33.56.
    switch (shape) {
        case S::Ring:
            d.lobeSize *= 1.02f;
            d.weightRadius = d.lobeSize * 0.7f;
            break;
        case S::Gem:
            d.weightRadius = d.lobeSize * 0.5f;
            break;
        case S::Petal:
            d.weightRadius = d.lobeSize * 0.5f;
            break;
        case S::StarTip:
            d.lobeSize *= 0.92f;
            d.weightRadius = d.lobeSize * 0.55f;
            break;
        default:
            break;
    }
    return d;
}

// Slot k's design: early slots are plain plastic, later ones add two-tone faces, new shapes,
// accent rims, gold and chrome. Prices rise with the slot, so the look does too.
const std::array<SpinnerDesign, kSpinnerCount>& table() {
    // clang-format off
    static const std::array<SpinnerDesign, kSpinnerCount> designs = {{
        make("Classic", 3, S::Round, hex(0xD92B33), hex(0x8E1218), hex(0xFF4A4A), kSteel, 158, 0, false),
        make("Ocean", 3, S::Round, hex(0x2C7BE5), hex(0x16438A), hex(0x4AA8FF), kSteel, 158, 0, false),
        make("Lime Drop", 3, S::Teardrop, hex(0x6CC93A), hex(0x3A7F1B), hex(0x9CFF5A), kSteel, 160, 0, false),
        make("Sunny Bar", 2, S::Round, hex(0xF7B82B), hex(0xC77A12), hex(0xFFD54A), kSteel, 160, 0, false),
        make("Grape", 4, S::Round, hex(0x8A4FD8), hex(0x55268F), hex(0xB47CFF), kSteel, 160, 0, false),
        make("Mint Twist", 3, S::Blade, hex(0x3CCFB4), hex(0xE8FFF9), hex(0x5CFFE0), kSilver, 162, 0.45f, false),
        make("Bubblegum", 3, S::Petal, hex(0xF06AAE), hex(0xFFE3F1), hex(0xFF7FC4), kSilver, 162, 0.5f, false),
        make("Ember", 3, S::Teardrop, hex(0xF26B1D), hex(0xB8160F), hex(0xFF7A2E), kSilver, 164, 0.7f, false),
        make("Frost", 4, S::Gem, hex(0x9ED8F5), hex(0xFFFFFF), hex(0xB8EAFF), kSilver, 164, 0.6f, false),
        make("Tangerine Ring", 3, S::Ring, hex(0xFF8F1F), hex(0x4A2408), hex(0xFFA640), kSilver, 166, 0, true),
        make("Jade", 5, S::Round, hex(0x1E9E6A), hex(0x0B4F33), hex(0x38E09A), kGold, 166, 0.35f, true),
        make("Cobalt Blade", 3, S::Blade, hex(0x1F3FAE), hex(0x38D1FF), hex(0x4CC6FF), kSilver, 168, 0.55f, true),
        make("Royal", 4, S::Petal, hex(0x5B2A9E), hex(0xF2C24E), hex(0xA66BFF), kGold, 168, 0.25f, true),
        make("Crimson Star", 3, S::StarTip, hex(0xC1121F), hex(0x1C1C22), hex(0xFF2E3E), kSilver, 168, 0.3f, true),
        make("Aqua Gem", 3, S::Gem, hex(0x17B8C9), hex(0xD8FBFF), hex(0x3FF2FF), kSilver, 170, 0.45f, true),
        make("Twin Flame", 2, S::Teardrop, hex(0xE8341C), hex(0xFFD23A), hex(0xFF8A1F), kGold, 172, 0.85f, true),
        make("Galaxy", 4, S::Ring, hex(0x2A1846), hex(0x38E1FF), hex(0x7A5CFF), kChrome, 172, 0.3f, true),
        make("Neon Lime", 3, S::StarTip, hex(0x1A1D22), hex(0xA8FF2E), hex(0xA8FF2E), kChrome, 172, 0.5f, true),
        make("Sapphire", 6, S::Round, hex(0x1546B8), hex(0x9FD4FF), hex(0x4F8BFF), kSilver, 174, 0.4f, true),
        make("Rose Gold", 3, S::Petal, hex(0xF3A5B8), hex(0xB5655A), hex(0xFFB3C8), kCopper, 174, 0.3f, true),
        make("Storm", 4, S::Blade, hex(0x2E3440), hex(0x43B8FF), hex(0x43B8FF), kChrome, 176, 0.6f, true),
        make("Sunburst", 5, S::StarTip, hex(0xFF9F1C), hex(0xFFE066), hex(0xFFC93C), kGold, 176, 0.7f, true),
        make("Ruby Gem", 4, S::Gem, hex(0x9B0F2E), hex(0xF2C24E), hex(0xFF3366), kGold, 178, 0.2f, true),
        make("Arctic Ring", 3, S::Ring, hex(0xF2F7FB), hex(0x5CC8FF), hex(0xA8E6FF), kSilver, 178, 0.35f, true),
        make("Venom", 5, S::Blade, hex(0x121417), hex(0x39FF6A), hex(0x39FF6A), kChrome, 180, 0.55f, true),
        make("Ocean Star", 4, S::StarTip, hex(0x0B5563), hex(0x4DF2E6), hex(0x4DF2E6), kSilver, 180, 0.75f, true),
        make("Magma", 6, S::Teardrop, hex(0x1E1414), hex(0xFF5A1F), hex(0xFF5A1F), kCopper, 182, 0.8f, true),
        make("Amethyst", 5, S::Gem, hex(0x6B2FBF), hex(0xE2C6FF), hex(0xC77DFF), kSilver, 182, 0.5f, true),
        make("Black Chrome", 6, S::Petal, hex(0x2B2E35), hex(0xF2C24E), hex(0xFFD66B), kGold, 184, 0.3f, true),
        make("24 Karat", 6, S::StarTip, hex(0xE8B33A), hex(0xFFF1B8), hex(0xFFD447), kGold, 186, 0.6f, true),
    }};
    // clang-format on
    return designs;
}

inline float len2(float x, float y) { return std::sqrt(x * x + y * y); }

// Signed distance to two circles, r1 at a and r2 at b, joined by their common tangents. The
// centres must be further apart than the radii differ, otherwise h may be zero or the square root
// below may get a negative number. The teardrop keeps to this with centres 1.2a apart and radii
// 0.7a different.
float sdUnevenCapsule(float px, float py, float ax, float ay, float r1, float bx, float by,
                      float r2) {
    // Into the capsule's frame: a at the origin, b along +y.
    float dx = bx - ax, dy = by - ay;
    float h = std::sqrt(dx * dx + dy * dy);
    float ux = dx / h, uy = dy / h;
    float qx = (px - ax) * uy - (py - ay) * ux, qy = (px - ax) * ux + (py - ay) * uy;
    qx = std::fabs(qx);
    float b = (r1 - r2) / h, a = std::sqrt(1 - b * b);
    // k is the position along the slanted side, from 0 where it touches the first circle to a * h
    // where it touches the second. Outside that range the nearest edge belongs to a circle, inside
    // it to the straight side.
    float k = -b * qx + a * qy;
    if (k < 0) return std::sqrt(qx * qx + qy * qy) - r1;
    if (k > a * h) return std::sqrt(qx * qx + (qy - h) * (qy - h)) - r2;
    return qx * a + qy * b - r1;
}

// Where a and b differ by k or more this is the plain minimum; closer than that it dips below both
// and fills the joint. The dip is deepest at a == b, where h is 0.5 and k / 4 comes off: 5.5 for k
// = 22. k must not be zero.
float smin(float a, float b, float k) {
    float h = std::clamp(0.5f + 0.5f * (b - a) / k, 0.0f, 1.0f);
    return b + (a - b) * h - k * h * (1 - h);
}

// One lobe in its own frame: x out along the arm, y counter-clockwise; weight at (d, 0).
float lobeSdf(const SpinnerDesign& s, float d, float x, float y) {
    float a = s.lobeSize;
    switch (s.lobeShape) {
        case S::Round:
            return len2(x - d, y) - a;
        case S::Teardrop:
            return sdUnevenCapsule(x, y, d, 0, a, d + 1.2f * a, 0, 0.3f * a);
        case S::Blade:
            // The fin sweeps toward negative y, clockwise from the arm, so the outline has no
            // mirror symmetry.
            return smin(len2(x - d, y) - a,
                        sdUnevenCapsule(x, y, d, 0, 0.85f * a, d + 0.55f * a, -1.15f * a, 0.2f * a),
                        0.3f * a);
        case S::Ring: {
            // The arm is a bar 0.54a wide. The max() calls end it at the weight and at the centre,
            // so it does not come out on the far side of the hub.
            float arm = std::max(std::fabs(y) - 0.27f * a, x - d);
            arm = std::max(arm, -x);
            return smin(len2(x - d, y) - a, arm, 6.0f);
        }
        case S::StarTip: {
            // A crown of points (one on crowded spinners). Tips stay rounder than the bevel, so
            // that the bevelled edge never folds over.
            float tipR = std::max(0.16f * a, s.bevel * 1.6f);
            float disc = len2(x - d, y) - a;
            float v =
                smin(disc, sdUnevenCapsule(x, y, d, 0, 0.6f * a, d + 1.55f * a, 0, tipR), 0.3f * a);
            if (s.lobes <= 4) {
                for (float side : {-1.0f, 1.0f}) {
                    float ang = side * 0.62f;
                    float ex = d + std::cos(ang) * 1.3f * a, ey = std::sin(ang) * 1.3f * a;
                    v = smin(v, sdUnevenCapsule(x, y, d, 0, 0.5f * a, ex, ey, tipR), 0.25f * a);
                }
            }
            return v;
        }
        case S::Gem: {
            // A rounded square turned 45 degrees.
            float c = 0.70710678f;
            // The turn points a corner along the arm. That corner's rounding is centred 0.64a *
            // 1.414 from the weight, so with r added the tip ends about 1.13a out, against 0.86a
            // for the faces.
            float lx = (x - d) * c - y * c, ly = (x - d) * c + y * c;
            float h = 0.86f * a, r = 0.22f * a;
            float qx = std::fabs(lx) - h + r, qy = std::fabs(ly) - h + r;
            return len2(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) -
                   r;
        }
        case S::Petal: {
            float rx = 1.3f * a, ry = 0.8f * a;
            float k = len2((x - d - 0.2f * a) / rx, y / ry);
            // k is 1 on the ellipse. Scaling by the shorter radius keeps the value from exceeding
            // the true distance, which castRay() relies on for its steps; rx would overstate it
            // beside the long sides.
            return (k - 1) * ry;
        }
    }
    return 1e9f;
}

// The outline: rays from the centre at even angles (the first straight up, along lobe 0), each
// ending where it leaves the body for the last time.
std::vector<Vec2> traceOutline(const SpinnerDesign& s, float d, int samples) {
    detail::SpinnerShape shape(s, d);
    std::vector<Vec2> pts;
    for (int k = 0; k < samples; ++k)
        pts.push_back(shape.castRay(1.5707963f + 6.2831853f * float(k) / float(samples)));
    return pts;
}

}  // namespace

namespace detail {

// The game asks its rule of spinner slots before it asks for a design; a slot beyond the table
// gets the first spinner's, which is the one the game shows for such a value.
int clampSlot(int slot) {
    if (slot >= 0 && slot < kSpinnerCount) return slot;
    Log::warning("assets: no spinner design " + std::to_string(slot));
    return 0;
}

// Keeps a reference to the design, which must therefore outlive the shape. Ring lobes get a
// smaller blend width, 8 against 22, so their joints are filled less.
SpinnerShape::SpinnerShape(const SpinnerDesign& s, float d)
    : s_(s), d_(d), k_(s.lobeShape == S::Ring ? 8.0f : 22.0f) {
    for (int i = 0; i < s.lobes && i < 8; ++i) {
        float th = 1.5707963f + 6.2831853f * float(i) / float(s.lobes);
        cos_[i] = std::cos(th);
        sin_[i] = std::sin(th);
    }
}

// The outline must lie within 1.3 times the design's radius: a ray that starts inside the body
// skips the loop and returns its starting point.
Vec2 SpinnerShape::castRay(float theta) const {
    const SpinnerShape& shape = *this;
    float cx = std::cos(theta), cy = std::sin(theta);
    // March inward from outside in steps no longer than the distance bound (damped, as the
    // smooth union and the ellipse are not exact distances), then bisect the crossing.
    float t = s_.radius * 1.3f, v = shape(cx * t, cy * t);
    while (t > 0 && v > 0.05f) {
        // The floor of 0.25 keeps the ray moving where the damped bound gets small. Such a step
        // may cross the surface, which the sign test below catches.
        float step = std::max(0.6f * v, 0.25f);
        float next = std::max(t - step, 0.0f);
        float nv = shape(cx * next, cy * next);
        if (nv <= 0) {
            // lo is inside or on the surface and hi is outside. Twelve halvings divide the bracket
            // by 4096, so a step of 8 narrows to about 0.002.
            float lo = next, hi = t;
            for (int it = 0; it < 12; ++it) {
                float m = 0.5f * (lo + hi);
                (shape(cx * m, cy * m) > 0 ? hi : lo) = m;
            }
            t = 0.5f * (lo + hi);
            break;
        }
        t = next, v = nv;
    }
    return {cx * t, cy * t};
}

float SpinnerShape::operator()(float x, float y) const {
    float v = len2(x, y) - s_.coreRadius;
    const int n = s_.lobes;
    // Rotates the point by minus the lobe's angle, so that lobeSdf() sees the arm along +x, then
    // blends the lobe into what v holds so far.
    auto lobe = [&](int i) {
        float lx = x * cos_[i] + y * sin_[i], ly = -x * sin_[i] + y * cos_[i];
        v = smin(v, lobeSdf(s_, d_, lx, ly), k_);
    };
    // Two lobes cannot take the neighbour path below: nearest - 1 and nearest + 1 would be the
    // same lobe, and blending it in twice would swell it, since smin(v, v, k) gives v - k / 4.
    if (n <= 3) {
        for (int i = 0; i < n; ++i) lobe(i);
        return v;
    }
    // Only the lobe the point lies toward and its two neighbours can reach it; the others are
    // further away than the smooth union's reach.
    int nearest = 0;
    float best = -1e9f;
    for (int i = 0; i < n; ++i) {
        float along = x * cos_[i] + y * sin_[i];
        if (along > best) best = along, nearest = i;
    }
    // Adding n keeps the index from going negative: with n = 4 and nearest = 0, j = -1 gives 3.
    for (int j = -1; j <= 1; ++j) lobe((nearest + j + n) % n);
    return v;
}

void layOut(int slot, SpinnerLayout& l);

const SpinnerLayout& spinnerLayout(int slot) {
    // Made once per slot; meshes and pictures of one slot may be made on two threads at once.
    static std::array<SpinnerLayout, kSpinnerCount> layouts;
    // With a flag per slot, different slots can be laid out at the same time, while callers for
    // the same slot wait for its result.
    static std::array<std::once_flag, kSpinnerCount> made;
    slot = clampSlot(slot);
    SpinnerLayout& l = layouts[slot];
    std::call_once(made[slot], [&] { layOut(slot, l); });
    return l;
}

// Expects a clamped slot and an empty l, because the centres are appended.
void layOut(int slot, SpinnerLayout& l) {
    const SpinnerDesign& s = table()[slot];
    int n = s.lobes;
    // Rounds 48 up to a multiple of n and doubles it, so that rays fall on the middle of each lobe
    // and each gap: 5 lobes give 10 * (52 / 5) = 100 samples, 20 per lobe.
    int samples = 2 * n * ((48 + n - 1) / n);
    // Place the lobes so that the outline reaches the design's radius.
    float d = s.radius - s.lobeSize;
    std::vector<Vec2> pts;
    // The first guess ignores how far a tip extends past lobeSize, so the miss is fed back into d.
    // Lime Drop starts at 160 - 47 = 113, reaches about 113 + 1.5 * 47 = 183.5, moves to about
    // 89.5 and then reaches 160.
    for (int it = 0; it < 4; ++it) {
        pts = traceOutline(s, d, samples);
        float reach = 0;
        for (const Vec2& p : pts) reach = std::max(reach, len2(p.x, p.y));
        if (std::fabs(s.radius - reach) < 0.5f) break;
        d += s.radius - reach;
    }
    l.lobeDistance = d;
    l.outline = std::move(pts);
    for (int i = 0; i < n; ++i) {
        float th = 1.5707963f + 6.2831853f * float(i) / float(n);
        l.centres.push_back({d * std::cos(th), d * std::sin(th)});
    }
}

}  // namespace detail

const SpinnerDesign& spinnerDesign(int slot) { return table()[detail::clampSlot(slot)]; }

// Returns a copy with z = 0. If the slot has no layout yet, this call also traces its outline.
std::vector<Vec3> spinnerLobeCentres(int slot) {
    std::vector<Vec3> out;
    for (const Vec2& c : detail::spinnerLayout(slot).centres) out.push_back({c.x, c.y, 0});
    return out;
}

}  // namespace assets
