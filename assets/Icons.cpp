// The interface icons: white glyphs on transparent, 128 x 128, each one signed distance field so
// that unions and cut-outs stay anti-aliased. The scene tints them.
#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "assets/Internal.h"
#include "assets/Raster.h"

namespace assets::detail {
namespace {

using namespace raster;
using Sdf = std::function<float(float, float)>;
// Makes an icon by name: makeIcon() looks up a distance function and fills a 128 x 128 canvas from
// it. glyphs() builds the name table, where a glyph combines primitive distances with std::min for
// a union, std::max for an intersection and opSubtract for a cut-out. Coordinates are canvas
// pixels with y downward. The functions run for many points, so their polygons are static locals
// built on first use.
constexpr float kPi = 3.14159265f;

float cap(float x, float y, float ax, float ay, float bx, float by, float r) {
    return sdCapsule(x, y, ax, ay, bx, by, r);
}

// A polygon with corners rounded by `round` (the points are pulled in toward `centre` first, so
// the rounded shape keeps its size).
Sdf roundedPolygon(std::vector<Vec2> pts, float round) {
    Vec2 c{0, 0};
    for (const Vec2& p : pts) c += p;
    c /= float(pts.size());
    // Moves a corner 0.9 * round toward the average of the points. In icon_play the corner at x =
    // 110 lies 49.3 from it and moves in 6.3 to about 103.7; the rounding of 7 then brings the tip
    // out to about 110.7. The max() avoids dividing by zero for a point on the centre.
    for (Vec2& p : pts) p = c + (p - c) * (1 - round / std::max(1.0f, glm::length(p - c)) * 0.9f);
    // The lambda outlives this call, so it holds its own copy of the points.
    return [pts, round](float x, float y) { return sdPolygon(x, y, pts) - round; };
}

float music(float x, float y) {
    // The second note is the first moved by (48, -10), stem included, and the beam slants to
    // match.
    float heads = std::min(sdEllipse(x, y, 40, 92, 15, 11), sdEllipse(x, y, 88, 82, 15, 11));
    float stems = std::min(cap(x, y, 52, 90, 52, 30, 4), cap(x, y, 100, 80, 100, 20, 4));
    static const std::vector<Vec2> beam = {{48, 24}, {104, 14}, {104, 30}, {48, 40}};
    return std::min({heads, stems, sdPolygon(x, y, beam)});
}

float speaker(float x, float y) {
    static const Sdf body =
        roundedPolygon({{16, 48}, {38, 48}, {64, 24}, {64, 104}, {38, 80}, {16, 80}}, 3);
    return body(x, y);
}

// A glyph crossed out: a gap cut along the diagonal and a bar in it.
float crossedOut(float glyph, float x, float y) {
    float bar = cap(x, y, 18, 18, 110, 110, 5);
    // The bar's distance less 6 is the bar widened from radius 5 to 11, which leaves a gap of 6 on
    // both sides. The cut must come before the union, or it would remove the bar as well.
    return std::min(opSubtract(glyph, bar - 6), bar);
}

std::map<std::string, Sdf> glyphs() {
    std::map<std::string, Sdf> g;
    g["icon_shop"] = [](float x, float y) {
        static const Sdf basket = roundedPolygon({{26, 38}, {110, 38}, {98, 80}, {38, 80}}, 3);
        float frame = std::min({cap(x, y, 8, 24, 22, 24, 5), cap(x, y, 22, 24, 36, 88, 5),
                                cap(x, y, 36, 88, 100, 88, 5)});
        float slots = std::min(sdBox(x, y, 68, 52, 30, 2.5f), sdBox(x, y, 68, 66, 26, 2.5f));
        float wheels = std::min(sdCircle(x, y, 46, 106, 9), sdCircle(x, y, 92, 106, 9));
        // The slots are cut from the basket before the union, so they leave the frame and wheels
        // whole.
        return std::min({opSubtract(basket(x, y), slots), frame, wheels});
    };
    g["icon_3d"] = [](float x, float y) {
        const float cx = 64, cy = 66;
        const Vec2 top{64, 20}, ur{104, 43}, lr{104, 89}, bot{64, 112}, ll{24, 89}, ul{24, 43};
        const Vec2 ring[6] = {top, ur, lr, bot, ll, ul};
        float d = 1e9f;
        for (int i = 0; i < 6; ++i) {
            // The modulo closes the ring, joining the last corner to the first.
            Vec2 a = ring[i], b = ring[(i + 1) % 6];
            d = std::min(d, cap(x, y, a.x, a.y, b.x, b.y, 4));
        }
        // Three spokes from the middle to alternate corners make the hexagon read as a cube.
        d = std::min({d, cap(x, y, cx, cy, ul.x, ul.y, 4), cap(x, y, cx, cy, ur.x, ur.y, 4),
                      cap(x, y, cx, cy, bot.x, bot.y, 4)});
        return d;
    };
    g["icon_bg"] = [](float x, float y) {
        // The absolute value turns the filled box into its edge, and taking off 4 gives that edge
        // a width of 8.
        float frame = std::fabs(sdBox(x, y, 64, 64, 48, 40, 12)) - 4;
        static const std::vector<Vec2> hills = {{26, 96}, {54, 58}, {72, 80}, {86, 66}, {102, 96}};
        float land = sdPolygon(x, y, hills);
        float inside = sdBox(x, y, 64, 64, 42, 34, 8);
        return std::min({frame, std::max(land, inside), sdCircle(x, y, 86, 44, 9)});
    };
    g["icon_back"] = [](float x, float y) {
        return std::min({cap(x, y, 34, 64, 102, 64, 8), cap(x, y, 30, 64, 62, 32, 8),
                         cap(x, y, 30, 64, 62, 96, 8)});
    };
    g["icon_video"] = [](float x, float y) {
        static const Sdf lens = roundedPolygon({{84, 64}, {118, 40}, {118, 88}}, 3);
        return std::min(sdBox(x, y, 52, 64, 40, 28, 9), lens(x, y));
    };
    g["icon_share"] = [](float x, float y) {
        float dots = std::min(
            {sdCircle(x, y, 92, 30, 15), sdCircle(x, y, 36, 64, 15), sdCircle(x, y, 92, 98, 15)});
        return std::min({dots, cap(x, y, 36, 64, 92, 30, 5), cap(x, y, 36, 64, 92, 98, 5)});
    };
    g["icon_rate"] = [](float x, float y) {
        static const Sdf star = roundedPolygon(starPoints(64, 68, 58, 24, 5, -kPi / 2), 4);
        return star(x, y);
    };
    g["icon_home"] = [](float x, float y) {
        static const Sdf roof = roundedPolygon({{64, 14}, {118, 62}, {10, 62}}, 4);
        float house =
            std::min({roof(x, y), sdBox(x, y, 64, 86, 36, 30, 3), sdBox(x, y, 94, 32, 7, 16, 2)});
        // The door reaches down to 102 + 18 = 120, past the wall's edge at 86 + 30 = 116, so the
        // cut is open at the bottom and its rounded lower corners do not show.
        return opSubtract(house, sdBox(x, y, 64, 102, 11, 18, 3));
    };
    g["icon_music"] = music;
    g["icon_music_off"] = [](float x, float y) { return crossedOut(music(x, y), x, y); };
    g["icon_sound"] = [](float x, float y) {
        float waves =
            std::min(sdArc(x, y, 62, 64, 24, 8, 0, 0.8f), sdArc(x, y, 62, 64, 44, 8, 0, 0.85f));
        return std::min(speaker(x, y), waves);
    };
    g["icon_sound_off"] = [](float x, float y) {
        // The cross stands clear to the right of the speaker, so no gap is cut for it as in
        // crossedOut().
        float cross = std::min(cap(x, y, 80, 48, 110, 80, 6), cap(x, y, 110, 48, 80, 80, 6));
        return std::min(speaker(x, y), cross);
    };
    g["icon_close"] = [](float x, float y) {
        return std::min(cap(x, y, 30, 30, 98, 98, 11), cap(x, y, 98, 30, 30, 98, 11));
    };
    g["icon_play"] = [](float x, float y) {
        static const Sdf tri = roundedPolygon({{36, 20}, {110, 64}, {36, 108}}, 7);
        return tri(x, y);
    };
    g["icon_lock"] = [](float x, float y) {
        // The arc is the upper half of a ring. Its ends, at x = 64 - 26 = 38 and 64 + 26 = 90, are
        // carried down into the body by the two boxes.
        float shackle = std::min({sdArc(x, y, 64, 52, 26, 11, -kPi / 2, kPi / 2),
                                  sdBox(x, y, 38, 60, 5.5f, 10), sdBox(x, y, 90, 60, 5.5f, 10)});
        float body = sdBox(x, y, 64, 88, 40, 30, 9);
        float hole = std::min(sdCircle(x, y, 64, 82, 9), sdBox(x, y, 64, 96, 4, 12, 2));
        return std::min(shackle, opSubtract(body, hole));
    };
    g["icon_check"] = [](float x, float y) {
        return std::min(cap(x, y, 24, 66, 52, 94, 10), cap(x, y, 52, 94, 106, 34, 10));
    };
    g["icon_gift"] = [](float x, float y) {
        float boxes = std::min(sdBox(x, y, 64, 88, 42, 28, 4), sdBox(x, y, 64, 50, 50, 11, 4));
        float ribbon = sdBox(x, y, 64, 78, 5, 44);
        float bow = std::min(sdRing(x, y, 50, 28, 11, 6), sdRing(x, y, 78, 28, 11, 6));
        // The bow joins after the cut because its loops hang into the ribbon's column and would
        // lose their inner ends.
        return std::min(opSubtract(boxes, ribbon), bow);
    };
    g["icon_settings"] = [](float x, float y) {
        float dx = x - 64, dy = y - 64, r = length(dx, dy);
        const float sector = 2 * kPi / 8;
        // Folds the angle into the sector around +x, so that one tooth serves for all eight. With
        // sectors of 45 degrees, 100 becomes 122.5, loses 2 * 45 and then 22.5, and ends at 10.
        // std::floor handles the negative angles of atan2 too: -50 becomes -5.
        float a = std::atan2(dy, dx) + sector / 2;
        a = a - sector * std::floor(a / sector) - sector / 2;
        float tooth = sdBox(r * std::cos(a), r * std::sin(a), 46, 0, 12, 9, 3);
        // The tooth spans 34 to 58 from the centre and so overlaps the disc of radius 40, leaving
        // no seam at its curved edge.
        float gear = std::min(r - 40, tooth);
        return opSubtract(gear, r - 17);
    };
    g["icon_trophy"] = [](float x, float y) {
        float bowl =
            std::max(std::min(sdBox(x, y, 64, 30, 30, 12, 2), sdCircle(x, y, 64, 40, 30)), y - 74);
        // Half-planes clip the rings to their outer sides, the left one to x below 40 and the
        // right one to x above 88, mirrored about x = 64.
        float handles = std::min(std::max(sdRing(x, y, 32, 42, 14, 7), x - 40),
                                 std::max(sdRing(x, y, 96, 42, 14, 7), 88 - x));
        return std::min(
            {bowl, handles, sdBox(x, y, 64, 84, 7, 12), sdBox(x, y, 64, 104, 28, 8, 3)});
    };
    return g;
}

}  // namespace

ImagePtr makeIcon(std::string_view name) {
    // Built on the first call, once even if threads race for it, and only read afterwards.
    static const std::map<std::string, Sdf> all = glyphs();
    // The map's default comparison works on std::string, so the view is copied for the lookup.
    auto it = all.find(std::string(name));
    if (it == all.end()) return nullptr;
    raster::Canvas cv(128, 128);
    cv.fill(cv.whole(), it->second, raster::Rgba{1, 1, 1, 1});
    return cv.toImage(std::string(name));
}

}  // namespace assets::detail
