// The software renderer fills untextured triangles (a spinner's faces and its fading outline)
// itself, by SDL's rules: every pixel must come out as SDL's own software renderer makes it.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>

#include "platform/backend/sdl/SdlTesting.h"

namespace {

using sdltest::TestCorner;

constexpr int kSide = 96;

// Where two pictures of kSide x kSide first differ, and how ("" when they do not).
std::string firstDifference(const std::vector<std::uint32_t>& bySdl,
                            const std::vector<std::uint32_t>& ours) {
    std::size_t differ = 0, first = 0;
    for (std::size_t i = 0; i < bySdl.size(); ++i)
        if (bySdl[i] != ours[i] && differ++ == 0) first = i;
    if (differ == 0) return "";
    std::ostringstream out;
    out << differ << " pixels differ, the first at (" << first % kSide << ", " << first / kSide
        << "): SDL " << std::hex << bySdl[first] << ", ours " << ours[first];
    return out.str();
}

struct Mesh {
    std::vector<TestCorner> corners;
    std::vector<bool> blend;
    void add(TestCorner a, TestCorner b, TestCorner c, bool blended) {
        corners.insert(corners.end(), {a, b, c});
        blend.push_back(blended);
    }
};

TestCorner corner(std::mt19937& rng, float x, float y, bool opaque) {
    std::uniform_int_distribution<int> byte(0, 255);
    return {x,
            y,
            std::uint8_t(byte(rng)),
            std::uint8_t(byte(rng)),
            std::uint8_t(byte(rng)),
            std::uint8_t(opaque ? 255 : byte(rng))};
}

// Small faces in both turning directions, some of one colour and some shaded across, opaque
// or see-through, and pixel-wide bands that fade from a face's edge to clear; corners anywhere
// from `lo` to `hi` (beyond the picture too).
Mesh spinnerLike(unsigned seed, float lo, float hi) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> at(lo, hi), near(-6, 6);
    Mesh m;
    for (int i = 0; i < 400; ++i) {
        const float x = at(rng), y = at(rng);
        const bool blended = i % 3 == 0;
        TestCorner a = corner(rng, x, y, !blended),
                   b = corner(rng, x + near(rng), y + near(rng), !blended),
                   c = corner(rng, x + near(rng), y + near(rng), !blended);
        if (i % 4 == 1) b = {b.x, b.y, a.r, a.g, a.b, a.a}, c = {c.x, c.y, a.r, a.g, a.b, a.a};
        m.add(a, b, c, blended);
        if (i % 5 == 2) {  // a band along a -> b fading outwards
            const float dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
            if (len < 1e-3f) continue;
            const float nx = -dy / len, ny = dx / len;
            TestCorner a2{a.x + nx, a.y + ny, a.r, a.g, a.b, 0},
                b2{b.x + nx, b.y + ny, b.r, b.g, b.b, 0};
            m.add(a, b, b2, true);
            m.add(a, b2, a2, true);
        }
    }
    return m;
}

// Corners on whole and half pixels, triangles that share edges: where the top-left rule decides.
Mesh onTheGrid() {
    std::mt19937 rng(7);
    Mesh m;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const float x0 = 4 + x * 11 + (y % 2) * 0.5f, y0 = 4 + y * 11.0f;
            const TestCorner a = corner(rng, x0, y0, true), b = corner(rng, x0 + 10, y0 + 3, true),
                             c = corner(rng, x0 + 2, y0 + 10, false),
                             d = corner(rng, x0 + 10.5f, y0 + 10.5f, true);
            m.add(a, b, c, false);
            m.add(c, b, d, true);  // the other turning direction, sharing b-c
            // A square cut along its diagonal, which runs through pixel centres.
            const float sx = 3 + x * 11.0f, sy = 5 + y * 11.0f;
            const TestCorner e = corner(rng, sx, sy, true), f = corner(rng, sx + 6, sy, true),
                             g = corner(rng, sx + 6, sy + 6, true),
                             h = corner(rng, sx, sy + 6, true);
            m.add(e, f, g, x % 2 == 0);
            // Other colours at the shared corners, so it shows which half owns the diagonal.
            m.add(corner(rng, e.x, e.y, false), corner(rng, g.x, g.y, true), h, y % 2 == 0);
        }
    return m;
}

TEST(SoftwareTriangles, FilledPixelForPixelAsSdlFillsThem) {
    std::mt19937 rng(3);
    std::vector<std::uint32_t> background(std::size_t(kSide) * kSide);
    for (std::uint32_t& p : background) p = std::uint32_t(rng());  // any colour, any alpha
    const int whole[4] = {0, 0, kSide, kSide}, part[4] = {17, 29, 41, 23};
    struct Case {
        const char* name;
        Mesh mesh;
        const int* clip;
    };
    const Case cases[] = {
        {"faces and outline bands", spinnerLike(1, 2, kSide - 2), whole},
        {"clipped to a rectangle drawn again", spinnerLike(2, 2, kSide - 2), part},
        {"over the picture's edges", spinnerLike(3, -12, kSide + 12), whole},
        {"corners on the pixel grid", onTheGrid(), whole},
        {"grid, clipped", onTheGrid(), part},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> bySdl, ours;
        bool oneByOne = false;
        ASSERT_TRUE(sdltest::fillTrianglesBothWays(kSide, kSide, background, c.mesh.corners,
                                                   c.mesh.blend, c.clip, bySdl, ours, oneByOne))
            << c.name;
        ASSERT_TRUE(oneByOne) << c.name;
        ASSERT_NE(bySdl, background) << c.name << ": nothing drawn";
        EXPECT_EQ(firstDifference(bySdl, ours), "") << c.name;
    }
}

// SDL fills two triangles that make an axis-aligned rectangle of one colour as a rectangle, by
// other rules: such a mesh is left to SDL.
TEST(SoftwareTriangles, ARectangleOfOneColourIsLeftToSdl) {
    const std::vector<std::uint32_t> background(std::size_t(kSide) * kSide, 0xFF203040u);
    const TestCorner a{10, 10, 200, 0, 0, 128}, b{60, 10, 200, 0, 0, 128},
        c{60, 50, 200, 0, 0, 128}, d{10, 50, 200, 0, 0, 128};
    const int whole[4] = {0, 0, kSide, kSide};
    std::vector<std::uint32_t> bySdl, ours;
    bool oneByOne = true;
    ASSERT_TRUE(sdltest::fillTrianglesBothWays(kSide, kSide, background, {a, b, c, a, c, d},
                                               {true, true}, whole, bySdl, ours, oneByOne));
    EXPECT_FALSE(oneByOne);
    // Turned a little, the same square is two triangles to SDL as well.
    const TestCorner a2{10, 10, 200, 0, 0, 128}, b2{60, 12, 200, 0, 0, 128},
        c2{58, 52, 200, 0, 0, 128}, d2{8, 50, 200, 0, 0, 128};
    ASSERT_TRUE(sdltest::fillTrianglesBothWays(kSide, kSide, background, {a2, b2, c2, a2, c2, d2},
                                               {true, true}, whole, bySdl, ours, oneByOne));
    EXPECT_TRUE(oneByOne);
    EXPECT_EQ(bySdl, ours);
}

// An added glow (the spinner's rings of light) is added by the renderer itself, four pixels at a
// time: every pixel must come out as SDL's software renderer adds it, whatever the tint.
TEST(SoftwareGlow, AddedPixelForPixelAsSdlAddsIt) {
    std::mt19937 rng(5);
    std::vector<std::uint32_t> background(std::size_t(kSide) * kSide);
    for (std::uint32_t& p : background) p = std::uint32_t(rng());  // any colour, any alpha
    // A glow with every alpha and colour, bright pixels that overflow where added twice.
    const int tw = 61, th = 45;
    std::vector<std::uint32_t> texels(std::size_t(tw) * th);
    for (std::uint32_t& t : texels) t = std::uint32_t(rng());
    texels[0] = 0xFFFFFFFFu, texels[1] = 0x00FFFFFFu, texels[2] = 0xFF000000u;
    const int whole[4] = {0, 0, kSide, kSide}, part[4] = {17, 29, 41, 23};
    struct Case {
        const char* name;
        std::uint8_t mod[4];
        int x, y;
        const int* clip;
    };
    const Case cases[] = {
        {"untinted", {255, 255, 255, 255}, 9, 13, whole},
        {"tinted and faded", {140, 107, 255, 77}, 9, 13, whole},
        {"faded to nothing", {255, 255, 255, 0}, 9, 13, whole},
        {"clipped to a rectangle drawn again", {230, 180, 90, 200}, 9, 13, part},
        {"over the frame's edges", {255, 200, 255, 150}, -20, 70, whole},
        {"a row of three pixels", {255, 255, 255, 255}, kSide - 3, 0, whole},
    };
    // The frame has alpha (which an added glow leaves as it is), or none (the window's own format).
    for (const bool frameAlpha : {true, false})
        for (const Case& c : cases) {
            std::vector<std::uint32_t> bySdl, ours;
            ASSERT_TRUE(sdltest::addBothWays(kSide, kSide, frameAlpha, background, texels, tw, th,
                                             c.x, c.y, c.mod, c.clip, bySdl, ours))
                << c.name;
            std::vector<std::uint32_t> before = background;
            if (!frameAlpha)
                for (std::uint32_t& p : before) p |= 0xFF000000u;
            if (c.mod[3] > 0) {
                ASSERT_NE(bySdl, before) << c.name << ": nothing added";
            }
            EXPECT_EQ(firstDifference(bySdl, ours), "") << c.name << (frameAlpha ? "" : ", no alpha");
        }
}

}  // namespace
