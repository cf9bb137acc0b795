// Named textures: the catalogue and cache, and the interface pictures (panels, buttons, coin,
// hand, glows, the gauge and the spinner thumbnails). Icons and backgrounds have files of their
// own.
#include <cmath>
#include <map>
#include <string>

#include "assets/Cache.h"
#include "assets/Internal.h"
#include "assets/Raster.h"
#include "platform/Log.h"

namespace assets {
namespace {

using namespace raster;
constexpr float kPi = 3.14159265f;

const Rgba kWhite{1, 1, 1, 1};

ImagePtr solid(const std::string& name, int w, int h, Rgba c) {
    Canvas cv(w, h);
    cv.paintAll([c](float, float) { return c; });
    return cv.toImage(name);
}

// A vertical ramp between two colours over [y0, y1].
auto vertical(Rgba top, Rgba bottom, float y0, float y1) {
    // The clamp holds `top` above y0 and `bottom` below y1, so shapes may extend past the ramp. y0
    // and y1 must differ, or the division is by zero. The colours are captured by value because
    // the returned lambda outlives this call. With y0 = 14 and y1 = 242, y = 128 gives an even
    // mix.
    return [=](float, float y) { return mix(top, bottom, clamp01((y - y0) / (y1 - y0))); };
}

ImagePtr gradient(const std::string& name, bool shade) {
    Canvas cv(4, 64);
    cv.paintAll([shade](float, float y) {
        // The half-pixel shift makes the ramp exact at both ends: y = 0.5 gives t = 0 and y = 63.5
        // gives t = 1. The shaded form stays opaque and darkens to 0.55, while the other stays
        // white and fades its alpha to 0.
        float t = (y - 0.5f) / 63.0f;
        return shade ? Rgba{1 - 0.45f * t, 1 - 0.45f * t, 1 - 0.45f * t, 1} : Rgba{1, 1, 1, 1 - t};
    });
    return cv.toImage(name);
}

ImagePtr circle(const std::string& name, bool ring) {
    Canvas cv(128, 128);
    if (ring)
        cv.fill(
            cv.whole(), [](float x, float y) { return sdRing(x, y, 64, 64, 56, 8); }, kWhite);
    else
        cv.fill(
            cv.whole(), [](float x, float y) { return sdCircle(x, y, 64, 64, 62); }, kWhite);
    return cv.toImage(name);
}

ImagePtr shadow(const std::string& name) {
    Canvas cv(128, 64);
    // The ellipse stops 18 pixels short of the sides and 14 short of the top and bottom, which
    // leaves room for its wide soft edge.
    cv.fill(
        cv.whole(), [](float x, float y) { return sdEllipse(x, y, 64, 32, 46, 18); },
        Rgba{0, 0, 0, 0.6f}, 28);
    return cv.toImage(name);
}

ImagePtr panel(const std::string& name, bool dark) {
    Canvas cv(256, 256);
    // Gives the panel's outline moved down by `dy`, so the shadow and the body share one shape and
    // cannot drift apart when its size changes.
    auto box = [](float dy) {
        return [dy](float x, float y) { return sdBox(x, y, 128, 128 + dy, 114, 114, 34); };
    };
    // The shadow goes down first, 6 pixels lower, so the body then covers all but its lower edge
    // and soft fringe.
    cv.fill(cv.whole(), box(6), Rgba{0, 0, 0, 0.4f}, 18);
    if (dark) {
        cv.fill(cv.whole(), box(0),
                vertical({0.13f, 0.15f, 0.28f, 0.96f}, {0.06f, 0.07f, 0.15f, 0.96f}, 14, 242));
        cv.fill(
            cv.whole(),
            [](float x, float y) { return std::fabs(sdBox(x, y, 128, 128, 110, 110, 30)) - 1.6f; },
            Rgba{0.5f, 0.68f, 1.0f, 0.8f});
    } else {
        cv.fill(cv.whole(), box(0), vertical({1, 1, 1, 1}, {0.9f, 0.91f, 0.94f, 1}, 14, 242));
        cv.fill(
            cv.whole(),
            [](float x, float y) { return std::fabs(sdBox(x, y, 128, 128, 112, 112, 32)) - 1.0f; },
            Rgba{0.7f, 0.72f, 0.78f, 0.5f});
    }
    return cv.toImage(name);
}

// An unknown variant, including the empty one that make() passes for "button" and "round_button",
// falls through to the near-white. A new colour needs a branch here and an entry in
// kButtonColours, since make() and textureNames() both loop over that list.
Rgba buttonColour(const std::string& variant) {
    if (variant == "green") return {0.30f, 0.78f, 0.25f, 1};
    if (variant == "blue") return {0.18f, 0.55f, 0.96f, 1};
    if (variant == "orange") return {1.0f, 0.58f, 0.12f, 1};
    if (variant == "pink") return {0.95f, 0.33f, 0.64f, 1};
    if (variant == "grey") return {0.58f, 0.61f, 0.66f, 1};
    return {0.93f, 0.93f, 0.95f, 1};  // plain, to tint
}

// A glossy pill or disc: shadow, a darker lip below, the body lit from above and a gloss.
ImagePtr button(const std::string& name, Rgba base, bool round) {
    // One set of measures drives both forms. With the corner radius equal to the half-height, the
    // box gets semicircular ends, and when the half-width matches too (56 and 56) it becomes a
    // disc. The pill's body runs from y = 8 to 96, its lip reaches 102 and its shadow 105, all
    // inside the 112 rows.
    const int w = round ? 128 : 256, h = round ? 128 : 112;
    Canvas cv(w, h);
    const float cx = w * 0.5f, hw = round ? 56.0f : 118.0f, hh = round ? 56.0f : 44.0f;
    const float top = round ? 6.0f : 8.0f, cy = top + hh, r = hh;
    auto body = [=](float dy) {
        return [=](float x, float y) { return sdBox(x, y, cx, cy + dy, hw, hh, r); };
    };
    Rgba light = mix(base, kWhite, 0.3f), dark = scaled(base, 0.62f);
    // Painted from back to front: the shadow 9 pixels down, the dark lip 6 down, then the body,
    // which leaves a 6-pixel strip of lip visible below it. The shadow's rectangle has an extra
    // margin of 8 for its soft edge.
    cv.fill(around(cx, cy + 9, hw, hh, 8), body(9), Rgba{0, 0, 0, 0.35f}, 10);
    cv.fill(around(cx, cy + 6, hw, hh), body(6), dark);
    cv.fill(around(cx, cy, hw, hh), body(0), vertical(light, base, top, top + 2 * hh));
    // The gloss starts 4 pixels below the body's top and ends above its middle. For the pill gh is
    // 18.48, so it covers y = 12 to about 49 while the body's centre is at 52.
    const float gh = hh * 0.42f, gy = top + 4 + gh;
    cv.fill(
        around(cx, gy, hw - 12, gh, 3),
        [=](float x, float y) { return sdBox(x, y, cx, gy, hw - 12, gh, gh); },
        vertical({1, 1, 1, 0.45f}, {1, 1, 1, 0.06f}, gy - gh, gy + gh), 2);
    return cv.toImage(name);
}

ImagePtr coin(const std::string& name) {
    Canvas cv(128, 128);
    auto disc = [](float r) { return [r](float x, float y) { return sdCircle(x, y, 64, 64, r); }; };
    // The rim is lit diagonally from the top left: t is 0 where x + y is 20 or less and 1 from 220
    // on, so lines of equal colour run at right angles to the light.
    cv.fill(cv.whole(), disc(61), [](float x, float y) {
        float t = clamp01((x + y - 20) / 200);
        return mix(Rgba{1.0f, 0.86f, 0.4f, 1}, Rgba{0.72f, 0.44f, 0.06f, 1}, t);
    });
    cv.fill(cv.whole(), disc(51),
            vertical({1.0f, 0.84f, 0.32f, 1}, {0.93f, 0.62f, 0.12f, 1}, 13, 115));
    cv.fill(
        cv.whole(), [](float x, float y) { return sdRing(x, y, 64, 64, 46, 2.5f); },
        Rgba{0.75f, 0.47f, 0.08f, 0.7f});
    // The start angle of -pi/2 puts the first point straight up, as y runs down. The tip lands at
    // 66 - 29 = 37 and the lowest points near 89.5, which is where the face's ramp from 37 to 90
    // comes from.
    auto star = starPoints(64, 66, 29, 12.5f, 5, -kPi / 2);
    auto starAt = [](std::vector<Vec2> pts, float dx, float dy) {
        for (Vec2& p : pts) p += Vec2{dx, dy};
        return pts;
    };
    // A dark copy shifted down and right and a light one shifted up and left go under the star.
    // The face is drawn last and leaves slivers of both showing, which makes the star look raised.
    // starAt takes its points by value, so `star` itself stays in place.
    auto dropped = starAt(star, 1.5f, 2.5f), lifted = starAt(star, -0.8f, -1.2f);
    // The half-size of 34 covers the star's radius of 29 plus the largest shift, 2.5, with a
    // little left for the edge. Enlarge it if the star or the shifts grow.
    const Rect starBox = around(64, 66, 34, 34);
    cv.fill(
        starBox, [&](float x, float y) { return sdPolygon(x, y, dropped); },
        Rgba{0.62f, 0.36f, 0.04f, 0.8f});
    cv.fill(
        starBox, [&](float x, float y) { return sdPolygon(x, y, lifted); },
        Rgba{1.0f, 0.97f, 0.75f, 1});
    cv.fill(
        starBox, [&](float x, float y) { return sdPolygon(x, y, star); },
        vertical({1.0f, 0.92f, 0.5f, 1}, {0.98f, 0.74f, 0.2f, 1}, 37, 90));
    cv.fill(
        cv.whole(), [](float x, float y) { return sdEllipse(x, y, 44, 36, 20, 10); },
        Rgba{1, 1, 1, 0.35f}, 12);
    return cv.toImage(name);
}

// A white cartoon glove, index finger up; each part has its own outline so the fingers read.
ImagePtr hand(const std::string& name) {
    Canvas cv(128, 160);
    const Rgba ink{0.16f, 0.17f, 0.22f, 1};
    auto glove = [](float x, float y) {
        float t = clamp01((x - 30) / 80) * 0.6f + clamp01((y - 20) / 140) * 0.4f;
        return mix(Rgba{1, 1, 1, 1}, Rgba{0.84f, 0.86f, 0.9f, 1}, t);
    };
    // Subtracting 3.5 from the distance grows the shape by 3.5 pixels, so the ink shows as an
    // outline once the paint covers the middle. Since ink and paint are laid down part by part, a
    // later part's outline crosses the earlier ones.
    auto part = [&](auto sdf, auto paint) {
        cv.fill(
            cv.whole(), [&](float x, float y) { return sdf(x, y) - 3.5f; }, ink);
        cv.fill(cv.whole(), sdf, paint);
    };
    auto capsule = [](float ax, float ay, float bx, float by, float r) {
        return [=](float x, float y) { return sdCapsule(x, y, ax, ay, bx, by, r); };
    };
    // The order of the parts is the stacking order: palm, three folded fingers, thumb, raised
    // index finger, then the cuff. Moving the palm later would cover the finger outlines that lie
    // inside it.
    part([](float x, float y) { return sdBox(x, y, 70, 112, 33, 29, 18); }, glove);
    part(capsule(78, 88, 96, 90, 11), glove);
    part(capsule(78, 107, 98, 108, 11), glove);
    part(capsule(76, 125, 93, 125, 10), glove);
    part(capsule(44, 116, 26, 94, 10.5f), glove);
    part(capsule(58, 19, 58, 92, 12.5f), glove);
    part([](float x, float y) { return sdBox(x, y, 70, 147, 31, 9, 4); },
         [](float, float) {
             return Rgba{0.78f, 0.8f, 0.86f, 1};
         });
    return cv.toImage(name);
}

ImagePtr glow(const std::string& name, bool ring) {
    Canvas cv(128, 128);
    cv.paintAll([ring](float x, float y) {
        float r = length(x - 64, y - 64);
        // The ring peaks at radius 44 and falls to about 0.37 ten pixels to either side. The plain
        // glow is a Gaussian with a sigma of 22 pixels.
        float a = ring ? std::exp(-((r - 44) / 10) * ((r - 44) / 10))
                       : std::exp(-r * r / (2 * 22.0f * 22.0f));
        // Brings the alpha to exactly 0 by radius 63. Without it the plain glow would still be
        // about 0.015 at the picture's edge and could show its square outline.
        a *= 1 - smoothstep(54, 63, r);
        return Rgba{1, 1, 1, a};
    });
    return cv.toImage(name);
}

ImagePtr sparkle(const std::string& name) {
    Canvas cv(64, 64);
    cv.paintAll([](float x, float y) {
        float dx = x - 32, dy = y - 32;
        // One streak along an axis: brightness drops to 0 at `reach`, squared for a thin tip, and
        // falls off as a Gaussian across it. The max keeps points beyond the reach at 0, as
        // squaring a negative value would light them again.
        auto ray = [](float along, float across, float reach) {
            float fall = std::max(0.0f, 1 - std::fabs(along) / reach);
            float width = 0.8f + 0.05f * std::fabs(along);
            return std::exp(-(across / width) * (across / width)) * fall * fall;
        };
        // The offset turned by 45 degrees; the factor 0.7071 keeps lengths unchanged, so the
        // diagonal rays' reach of 16 is still in pixels.
        float d1 = (dx + dy) * 0.7071f, d2 = (dx - dy) * 0.7071f;
        float a = ray(dx, dy, 31) + ray(dy, dx, 31) + 0.45f * (ray(d1, d2, 16) + ray(d2, d1, 16));
        a += std::exp(-(dx * dx + dy * dy) / 18.0f);
        // The terms add up to about 3.9 at the centre, so the clamp is needed to keep alpha within
        // 1.
        return Rgba{1, 1, 1, clamp01(a)};
    });
    return cv.toImage(name);
}

ImagePtr vignette(const std::string& name) {
    Canvas cv(180, 320);
    cv.paintAll([](float x, float y) {
        // Scaling by the half-sizes makes the darkening follow the picture's proportions: the
        // distance is 1 at the middle of each side and about 1.41 in the corners. It is clear up
        // to 0.55 and reaches its full 0.85 alpha at 1.3, near the corners.
        float dx = (x - 90) / 90, dy = (y - 160) / 160;
        return Rgba{0, 0, 0, 0.85f * smoothstep(0.55f, 1.3f, std::sqrt(dx * dx + dy * dy))};
    });
    return cv.toImage(name);
}

// ---- The speed gauge: an arc from -120 to +120 degrees (0 straight up, clockwise) --------------

constexpr float kGaugeHalf = 120.0f * kPi / 180.0f;
constexpr float kGaugeMid = -kPi / 2;  // straight up, in image angles (y down)

Rgba gaugeColour(float x, float y) {
    float a = std::atan2(y - 128, x - 128) - kGaugeMid;  // clockwise from straight up
    // After the subtraction the angle runs from -pi/2 to 3pi/2, so the lower left needs wrapping.
    // A point at 225 degrees becomes -135 and clamps to the green end; unwrapped, it would clamp
    // to red.
    if (a > kPi) a -= 2 * kPi;
    float t = clamp01((a + kGaugeHalf) / (2 * kGaugeHalf));
    Rgba green{0.2f, 0.92f, 0.4f, 1}, yellow{1.0f, 0.86f, 0.2f, 1}, red{1.0f, 0.24f, 0.2f, 1};
    // Two ramps meet at yellow in the middle: t = 0.25 is halfway from green to yellow and t =
    // 0.75 halfway from yellow to red.
    return t < 0.5f ? mix(green, yellow, t * 2) : mix(yellow, red, t * 2 - 1);
}

// Both speedometer pictures draw from this one arc on canvases of the same size, so the bright
// fill lies exactly over the dim track.
const Arc kGaugeArc(128, 128, 98, 14, kGaugeMid, kGaugeHalf);
float gaugeArc(float x, float y) { return kGaugeArc(x, y); }

ImagePtr speedometer(const std::string& name, bool fillOnly) {
    Canvas cv(256, 256);
    if (fillOnly) {
        // A half-transparent pass with a wide soft edge gives the arc a halo. The sharp arc must
        // come after it to stay crisp on top.
        cv.fill(
            cv.whole(), gaugeArc,
            [](float x, float y) {
                Rgba c = gaugeColour(x, y);
                c.a = 0.5f;
                return c;
            },
            10);
        cv.fill(cv.whole(), gaugeArc, gaugeColour);
        return cv.toImage(name);
    }
    cv.fill(
        cv.whole(), [](float x, float y) { return sdCircle(x, y, 128, 128, 124); },
        [](float x, float y) {
            float r = length(x - 128, y - 128) / 124;
            return mix(Rgba{0.16f, 0.18f, 0.28f, 0.96f}, Rgba{0.05f, 0.06f, 0.1f, 0.96f}, r);
        });
    cv.fill(
        cv.whole(), [](float x, float y) { return sdRing(x, y, 128, 128, 121, 6); },
        vertical({0.9f, 0.92f, 0.96f, 1}, {0.35f, 0.37f, 0.42f, 1}, 4, 252));
    // The unlit track takes the same colours at half brightness and 0.55 alpha, so it hints at the
    // scale without competing with the fill picture.
    cv.fill(cv.whole(), gaugeArc, [](float x, float y) {
        Rgba c = gaugeColour(x, y);
        return Rgba{c.r * 0.5f, c.g * 0.5f, c.b * 0.5f, 0.55f};
    });
    // The 25 ticks stand 10 degrees apart over the 240-degree sweep, with i = 12 straight up. Even
    // ones are major: they start further in, at radius 76 instead of 81, and are thicker and
    // brighter.
    for (int i = 0; i <= 24; ++i) {
        bool major = i % 2 == 0;
        float a = kGaugeMid - kGaugeHalf + 2 * kGaugeHalf * float(i) / 24;
        float c = std::cos(a), s = std::sin(a), r0 = major ? 76.0f : 81.0f, r1 = 88;
        float ax = 128 + c * r0, ay = 128 + s * r0, bx = 128 + c * r1, by = 128 + s * r1;
        // A tick can point in any direction, so min and max put its ends in order before the
        // rectangle is padded. The 4 pixels cover the half-width of up to 1.8 and the soft edge.
        Rect box{std::min(ax, bx) - 4, std::min(ay, by) - 4, std::max(ax, bx) + 4,
                 std::max(ay, by) + 4};
        cv.fill(
            box,
            [=](float x, float y) { return sdCapsule(x, y, ax, ay, bx, by, major ? 1.8f : 1.1f); },
            Rgba{1, 1, 1, major ? 0.9f : 0.5f});
    }
    cv.fill(
        cv.whole(), [](float x, float y) { return sdRing(x, y, 128, 128, 58, 1.5f); },
        Rgba{1, 1, 1, 0.15f});
    return cv.toImage(name);
}

ImagePtr needle(const std::string& name) {
    Canvas cv(256, 256);
    // The blade points straight up from a pivot at the picture's centre (128, 128), with a
    // 16-pixel tail below it. Turning the picture about its centre therefore turns the needle
    // about its hub; keep the two aligned if the shape changes.
    const std::vector<Vec2> blade = {{121, 144}, {135, 144}, {129.6f, 32}, {126.4f, 32}};
    // The right half of the blade, split along x = 128, is painted lighter so the needle looks
    // ridged.
    const std::vector<Vec2> shine = {{128, 144}, {135, 144}, {129.6f, 32}, {128, 32}};
    const Rect box{110, 22, 146, 156};
    cv.fill(
        box, [&](float x, float y) { return sdPolygon(x, y, blade) - 2; }, Rgba{0, 0, 0, 0.35f}, 4);
    cv.fill(
        box, [&](float x, float y) { return sdPolygon(x, y, blade); }, Rgba{1.0f, 0.3f, 0.22f, 1});
    cv.fill(
        box, [&](float x, float y) { return sdPolygon(x, y, shine); },
        Rgba{1.0f, 0.62f, 0.5f, 0.6f});
    cv.fill(
        around(128, 128, 14, 14), [](float x, float y) { return sdCircle(x, y, 128, 128, 14); },
        vertical({0.92f, 0.93f, 0.96f, 1}, {0.45f, 0.47f, 0.52f, 1}, 114, 142));
    cv.fill(
        around(128, 128, 8, 8), [](float x, float y) { return sdCircle(x, y, 128, 128, 8); },
        Rgba{0.15f, 0.16f, 0.2f, 1});
    return cv.toImage(name);
}

// ---- Registry -------------------------------------------------------------------------------

const char* const kButtonColours[] = {"green", "blue", "orange", "pink", "grey"};
// Feeds textureNames() alone. make() passes any name that starts with "icon_" to detail::makeIcon,
// so this list has to be kept in step with it by hand.
const char* const kIcons[] = {"icon_shop",  "icon_3d",        "icon_bg",    "icon_back",
                              "icon_video", "icon_share",     "icon_rate",  "icon_home",
                              "icon_music", "icon_music_off", "icon_sound", "icon_sound_off",
                              "icon_close", "icon_play",      "icon_lock",  "icon_check",
                              "icon_gift",  "icon_settings",  "icon_trophy"};

// Draws the named picture afresh on each call, with no caching, and returns null for a name that
// nothing matches. Exact names are tried first; the "icon_" and "background" tests match by
// prefix, so whatever follows the prefix is left to those generators.
ImagePtr make(std::string_view view) {
    const std::string name(view);
    if (name == "white") return solid(name, 4, 4, kWhite);
    if (name == "gradient") return gradient(name, false);
    if (name == "gradient_shade") return gradient(name, true);
    if (name == "circle") return circle(name, false);
    if (name == "ring") return circle(name, true);
    if (name == "shadow") return shadow(name);
    if (name == "panel") return panel(name, false);
    if (name == "panel_dark") return panel(name, true);
    if (name == "button") return button(name, buttonColour(""), false);
    if (name == "round_button") return button(name, buttonColour(""), true);
    for (const char* c : kButtonColours) {
        if (name == std::string("button_") + c) return button(name, buttonColour(c), false);
        if (name == std::string("round_button_") + c) return button(name, buttonColour(c), true);
    }
    if (name == "coin") return coin(name);
    if (name == "hand") return hand(name);
    if (name == "glow") return glow(name, false);
    if (name == "ring_glow") return glow(name, true);
    if (name == "sparkle") return sparkle(name);
    if (name == "vignette") return vignette(name);
    if (name == "speedometer") return speedometer(name, false);
    if (name == "speedometer_fill") return speedometer(name, true);
    if (name == "needle") return needle(name);
    for (int slot = 0; slot < kSpinnerCount; ++slot)
        if (name == "spinner" + std::to_string(slot)) return detail::makeSpinnerPicture(slot, name);
    if (name.rfind("icon_", 0) == 0) return detail::makeIcon(name);
    if (name.rfind("background", 0) == 0) return detail::makeBackground(name);
    return nullptr;
}

}  // namespace

// The list is built on the first call and kept for the life of the program, so the reference stays
// valid. It is separate from the tests in make(): a new texture must be added to both, or it can
// be drawn but is not listed.
const std::vector<std::string>& textureNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v = {"white",  "gradient",    "gradient_shade", "circle",
                                      "ring",   "shadow",      "panel",          "panel_dark",
                                      "button", "round_button"};
        for (const char* c : kButtonColours) v.push_back(std::string("button_") + c);
        for (const char* c : kButtonColours) v.push_back(std::string("round_button_") + c);
        for (const char* n : {"coin", "hand", "glow", "ring_glow", "sparkle", "vignette",
                              "speedometer", "speedometer_fill", "needle"})
            v.push_back(n);
        for (int i = 0; i < 6; ++i) v.push_back("background" + std::to_string(i));
        for (int i = 0; i < kSpinnerCount; ++i) v.push_back("spinner" + std::to_string(i));
        for (const char* n : kIcons) v.push_back(n);
        return v;
    }();
    return names;
}

// Goes around the cache in texture(): each call draws again, and an unknown name gives null with
// no warning or placeholder.
ImagePtr generateTexture(std::string_view name) { return make(name); }

ImagePtr texture(std::string_view name) {
    static detail::SharedCache<ImagePtr> cache;
    return cache.get(name, [&] {
        ImagePtr image = make(name);
        // An unknown name gets an 8 by 8 magenta square under the requested name, so the mistake
        // shows on screen and the caller still has an image. This path returns before `remake` is
        // set.
        if (!image) {
            Log::warning("assets: no texture named \"" + std::string(name) + "\"");
            return solid(std::string(name), 8, 8, {1, 0, 1, 1});
        }
        // Made from fixed seeds, so the same pixels come again: a renderer that keeps them in a
        // texture lets ours go (made fresh, the picture is not yet shared).
        Image& made = *std::const_pointer_cast<Image>(image);
        // The key is copied into a string because `name` is a view whose text may be gone when
        // this runs later. It calls make() rather than texture(), which goes through the cache
        // that holds this very image. The result needs no null check, as the same name has just
        // produced a picture.
        made.remake = [key = std::string(name)] { return make(key)->rgba; };
        made.opaque = everyPixelOpaque(made.rgba);
        return image;
    });
}

// ---- Spinner thumbnails ---------------------------------------------------------------------

ImagePtr detail::makeSpinnerPicture(int slot, std::string name, int pixels) {
    const SpinnerDesign& s = spinnerDesign(slot);
    const SpinnerLayout& layout = spinnerLayout(slot);
    const SpinnerShape shape(s, layout.lobeDistance);
    const int kSize = pixels;
    const float zoom = float(pixels) / 160.0f;  // the layout below is drawn for 160 pixels
    // `k` turns model units into pixels: the spinner's radius becomes 74 of the 80 pixels from
    // centre to edge at size 160, which leaves a 6-pixel margin. At 320 pixels zoom is 2 and the
    // radius spans 148 of 160.
    const float size = float(kSize), half = size / 2, k = 74.0f * zoom / s.radius;  // per model pixel
    Canvas cv(kSize, kSize);
    // Model coordinates have y up; the picture's y runs down. The outline is sampled once and
    // shared by the shadow, the rim and the face.
    const Field field(
        kSize, kSize, [&](float x, float y) { return shape((x - half) / k, (half - y) / k) * k; },
        9.0f * zoom);  // the widest ramp drawn from it (the shadow's) reaches about 9 pixels
    // Reads the sampled outline shifted by (dx, dy); a positive inset raises the distance and so
    // shrinks the shape. dx, dy and inset are captured by value because they end with this call,
    // while `field` is held by reference and outlives the fills.
    auto body = [&](float dx, float dy, float inset) {
        return [&, dx, dy, inset](float x, float y) { return field.at(x - dx, y - dy) + inset; };
    };
    auto tone = [](const Color& c, float f) { return Rgba{c.r * f, c.g * f, c.b * f, c.a}; };
    Color rim = s.accentRim ? s.accent : shade(s.body, 0.92f);
    cv.fill(cv.whole(), body(2 * zoom, 4 * zoom, 0), Rgba{0, 0, 0, 0.45f}, 6 * zoom);
    cv.fill(cv.whole(), body(0, 0, 0), vertical(tone(rim, 1.1f), tone(rim, 0.7f), 6 * zoom, 154 * zoom));
    // The face is shrunk by the bevel, converted to pixels, so the rim painted just before stays
    // visible around it.
    cv.fill(cv.whole(), body(0, 0, s.bevel * k), [&](float x, float y) {
        float r = length(x - half, y - half) / k;
        // The accent begins at 0.42 of the radius and reaches its full share at 0.97. The
        // smoothing on the next line acts after tipMix, so a tipMix of 1 or 0.5 is kept at the
        // tips, but 0.25 comes out as about 0.16.
        float w = s.tipMix * clamp01((r - 0.42f * s.radius) / (0.55f * s.radius));
        Color c = lerp(s.body, s.accent, w * w * (3 - 2 * w));
        return tone(c, 1.08f - 0.2f * clamp01(y / size));
    });
    const Color m = s.metal;
    auto metalPaint = [&](float cy, float r) {
        return vertical(tone(m, 1.15f), tone(m, 0.6f), cy - r, cy + r);
    };
    // Takes a centre and radius in model units and flips y for the picture. Four discs are stacked
    // from large to small: shadow, metal, a dark groove at 0.78 of the radius, then the insert.
    // insertFrac must stay under 0.78 or the insert hides the groove.
    auto bearing = [&](Vec2 c, float r, Color insert, float insertFrac) {
        float cx = half + c.x * k, cy = half - c.y * k, pr = r * k;
        // The shadow is one pixel larger and one lower than the bearing, so it reaches pr + 2
        // below the centre; the rectangle is sized for that, with a further margin for the soft
        // edge.
        const Rect box = around(cx, cy, pr + 2, pr + 2, 3);
        cv.fill(
            box, [=](float x, float y) { return sdCircle(x, y, cx, cy + 1, pr + 1); },
            Rgba{0, 0, 0, 0.35f}, 2);
        cv.fill(
            box, [=](float x, float y) { return sdCircle(x, y, cx, cy, pr); }, metalPaint(cy, pr));
        cv.fill(
            box, [=](float x, float y) { return sdCircle(x, y, cx, cy, pr * 0.78f); },
            tone(m, 0.35f));
        cv.fill(
            box, [=](float x, float y) { return sdCircle(x, y, cx, cy, pr * insertFrac); },
            vertical(tone(insert, 1.1f), tone(insert, 0.75f), cy - pr, cy + pr));
    };
    const bool ring = s.lobeShape == LobeShape::Ring;
    for (const Vec2& c : layout.centres)
        bearing(c, s.weightRadius, ring ? s.accent : shade(m, 0.85f), 0.68f);
    // The hub sits at the model's origin, the middle of the picture, and is drawn last so it lies
    // over anything it overlaps.
    bearing({0, 0}, s.hubRadius, s.accent, 0.52f);
    return cv.toImage(std::move(name));
}

}  // namespace assets
