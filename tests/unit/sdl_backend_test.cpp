// The desktop backend, run offscreen: what it draws (read back from the frame), its window input,
// screenshots, and OpenAL voices written to a WAV file by OpenAL Soft's file writer.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <numbers>
#include <optional>
#include <thread>

#include "assets/Assets.h"
#include "platform/Log.h"
#include "platform/backend/sdl/SdlPlatform.h"
#include "platform/backend/sdl/SdlTesting.h"
#include "platform/backend/sdl/StderrCapture.h"

namespace fs = std::filesystem;

namespace {

using Renderer = SdlOptions::Renderer;

std::unique_ptr<SdlPlatform> offscreen(Renderer renderer, std::string* why = nullptr,
                                       float supersample = 0) {
    SdlOptions options;
    options.offscreen = true;
    options.renderer = renderer;
    options.supersample = supersample;
    std::string error;
    auto platform = SdlPlatform::create(options, error);
    if (why) *why = error;
    return platform;
}

fs::path scratchDir(const std::string& name) {
    fs::path dir =
        fs::temp_directory_path() / ("twirl-sdl-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// `make test` installs Mesa, so there every OpenGL ES test runs and a missing GL is a failure
// (the build defines TWIRL_REQUIRE_GL). Elsewhere such a test is skipped, saying on stderr what
// it did not check.
#ifdef TWIRL_REQUIRE_GL
constexpr bool kGlRequired = true;
#else
constexpr bool kGlRequired = false;
#endif
std::string currentTest() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info ? std::string(info->test_suite_name()) + "." + info->name() : "this test";
}
#define SKIP_OR_FAIL_WITHOUT_GL(why)                                                           \
    do {                                                                                       \
        if (kGlRequired) FAIL() << "no OpenGL ES 2 here, which this build requires: " << (why); \
        std::fprintf(stderr, "NOT CHECKED: %s needs OpenGL ES 2, which is missing here (%s)\n", \
                     currentTest().c_str(), std::string(why).c_str());                         \
        GTEST_SKIP() << "no OpenGL ES 2 here: " << (why);                                      \
    } while (0)

// Checks of the child processes (death tests), which report on stderr and by exit status.
int failures = 0;
void check(bool ok, const std::string& what) {
    if (!ok) {
        ++failures;
        std::fprintf(stderr, "FAILED: %s\n", what.c_str());
    }
}

struct Rgb {
    int r, g, b;
};

Rgb at(const Image& frame, int x, int y) {
    const std::uint8_t* p = frame.pixel(x, y);
    return {p[0], p[1], p[2]};
}

::testing::AssertionResult near(const Image& frame, int x, int y, Rgb want, int tolerance = 3) {
    const Rgb got = at(frame, x, y);
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel (" << x << ", " << y << ") is (" << got.r << ", " << got.g << ", " << got.b
           << "), expected (" << want.r << ", " << want.g << ", " << want.b << ")";
}

void quad(DrawList& list, float x0, float y0, float x1, float y1, Color color,
          BlendMode blend = BlendMode::Alpha, ImagePtr texture = nullptr) {
    DrawCommand c;
    c.texture = std::move(texture);
    c.blend = blend;
    const DrawVertex a{x0, y0, 0, 0, color}, b{x1, y0, 1, 0, color}, d{x1, y1, 1, 1, color},
        e{x0, y1, 0, 1, color};
    c.vertices = {a, b, d, a, d, e};
    list.commands.push_back(std::move(c));
}

void text(DrawList& list, const std::string& s, float x, float y, float w, float h, float size,
          TextAlign align = TextAlign::Center, float rotation = 0) {
    DrawCommand c;
    c.kind = DrawCommand::Kind::Text;
    c.text.text = s;
    c.text.x = x;
    c.text.y = y;
    c.text.width = w;
    c.text.height = h;
    c.text.size = size;
    c.text.align = align;
    c.text.rotation = rotation;
    c.text.color = Color::white();
    list.commands.push_back(std::move(c));
}

// 4 x 4 pixels in 2 x 2 blocks: red, green / blue, white. Block centres keep their colour under
// any filtering.
// A 16 x 16 panel whose outer pixels are clear, the next ones half see-through and the inside
// opaque; its blue rises across it when blueRamp, else it is 0.
ImagePtr softEdgedPanel(std::uint8_t red, std::uint8_t green, bool blueRamp) {
    auto panel = std::make_shared<Image>("panel", 16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            std::uint8_t* p = panel->pixel(x, y);
            const int edge = std::min({x, y, 15 - x, 15 - y});
            p[0] = red, p[1] = green, p[2] = blueRamp ? std::uint8_t(x * 16) : 0;
            p[3] = edge == 0 ? 0 : edge == 1 ? 128 : 255;
        }
    return panel;
}

ImagePtr checker() {
    auto img = std::make_shared<Image>("checker", 4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            std::uint8_t* p = img->pixel(x, y);
            const bool right = x >= 2, bottom = y >= 2;
            p[3] = 255;
            if (!right && !bottom) p[0] = 255, p[1] = 0, p[2] = 0;    // red
            if (right && !bottom) p[0] = 0, p[1] = 255, p[2] = 0;     // green
            if (!right && bottom) p[0] = 0, p[1] = 0, p[2] = 255;     // blue
            if (right && bottom) p[0] = 255, p[1] = 255, p[2] = 255;  // white
        }
    return img;
}

// Bright pixels of a region: how many, where their centre lies, and their bounding box.
struct Ink {
    int count = 0;
    double cx = 0, cy = 0;
    int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
};

Ink ink(const Image& frame, int x0, int y0, int x1, int y1) {
    Ink k;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (frame.pixel(x, y)[0] > 128) {
                ++k.count;
                k.cx += x;
                k.cy += y;
                k.minX = std::min(k.minX, x);
                k.maxX = std::max(k.maxX, x);
                k.minY = std::min(k.minY, y);
                k.maxY = std::max(k.maxY, y);
            }
    if (k.count) k.cx /= k.count, k.cy /= k.count;
    return k;
}

class SdlRender : public ::testing::TestWithParam<Renderer> {
  protected:
    void SetUp() override {
        Log::clear();
        std::string why;
        platform = offscreen(GetParam(), &why);
        if (!platform && GetParam() == Renderer::OpenGLES2) SKIP_OR_FAIL_WITHOUT_GL(why);
        ASSERT_TRUE(platform) << why;
    }
    Image frameOf(const DrawList& list, int times = 1) {
        for (int i = 0; i < times; ++i) platform->renderer().render(list);
        Image frame;
        EXPECT_TRUE(sdltest::readFrame(*platform, frame));
        return frame;
    }
    // Each of `shown` (what the window showed of frame k) is frameAt(k) drawn afresh, after a
    // frame that has nothing in common with it, from frame `from` on.
    void expectDrawnAfresh(const std::function<DrawList(int)>& frameAt,
                           const std::vector<Image>& shown, int from) {
        DrawList other;
        quad(other, 0, 0, 720, 1280, Color(1, 0, 1));
        for (int k = from; k < int(shown.size()); ++k) {
            frameOf(other);
            const Image fresh = frameOf(frameAt(k));
            ASSERT_EQ(shown[std::size_t(k)].width, fresh.width);
            EXPECT_TRUE(shown[std::size_t(k)].rgba == fresh.rgba) << "frame " << k;
        }
    }
    std::unique_ptr<SdlPlatform> platform;
};

TEST_P(SdlRender, DrawsTrianglesBlendsAndTextures) {
    const std::string expectName = GetParam() == Renderer::Software ? "software" : "opengles2";
    EXPECT_EQ(platform->rendererName(), expectName);
    DrawList list;
    list.clearColor = Color(0, 0, 0.2f);
    DrawCommand tri;
    const Color red(1, 0, 0);
    tri.vertices = {{100, 100, 0, 0, red}, {300, 100, 0, 0, red}, {100, 300, 0, 0, red}};
    list.commands.push_back(tri);
    quad(list, 120, 120, 500, 160, Color(0, 1, 0, 0.5f), BlendMode::Additive);
    quad(list, 400, 400, 600, 500, Color(1, 1, 1, 0.5f));
    quad(list, 100, 600, 300, 800, Color::white(), BlendMode::Alpha, checker());
    quad(list, 400, 600, 600, 800, Color(1, 0.5f, 0), BlendMode::Alpha, checker());
    quad(list, 400, 900, 600, 1100, Color(1, 1, 1, 0.5f), BlendMode::Additive, checker());
    quad(list, 650, 900, 700, 950, Color::white(), BlendMode::Alpha, checker());
    for (DrawVertex& v : list.commands.back().vertices) v.u = 0.5f + v.u / 2, v.v /= 2;  // green
    quad(list, 450, 200, 650, 400, Color::white(), BlendMode::Alpha, checker());
    for (DrawVertex& v : list.commands.back().vertices) v.u = 1 - v.u;  // mirrored
    // Out-of-range colours are clamped, garbage geometry is dropped.
    quad(list, 100, 900, 200, 1000, Color(2, -1, 0, 3));
    DrawCommand junk;
    junk.vertices = {
        {NAN, 0, 0, 0, red}, {1e30f, 5, 0, 0, red}, {0, 1e30f, 0, 0, red}, {1, 1, 0, 0, red}};
    list.commands.push_back(junk);

    // The first frame, and a later one (drawn from copies kept since).
    for (int times : {1, 3}) {
        SCOPED_TRACE(times);
        const Image frame = frameOf(list, times);
        const Rgb clear{0, 0, 51};
        EXPECT_TRUE(near(frame, 130, 200, {255, 0, 0}));      // triangle
        EXPECT_TRUE(near(frame, 290, 290, clear));            // beyond its hypotenuse
        EXPECT_TRUE(near(frame, 140, 140, {255, 128, 0}));    // green added onto red
        EXPECT_TRUE(near(frame, 450, 140, {0, 128, 51}));     // green added onto the clear colour
        EXPECT_TRUE(near(frame, 500, 450, {128, 128, 153}));  // half-transparent white
        EXPECT_TRUE(near(frame, 150, 650, {255, 0, 0}));      // texture quadrants
        EXPECT_TRUE(near(frame, 250, 650, {0, 255, 0}));
        EXPECT_TRUE(near(frame, 150, 750, {0, 0, 255}));
        EXPECT_TRUE(near(frame, 250, 750, {255, 255, 255}));
        EXPECT_TRUE(near(frame, 550, 750, {255, 128, 0}));  // white texel tinted by the vertices
        EXPECT_TRUE(near(frame, 450, 650, {255, 0, 0}));
        EXPECT_TRUE(near(frame, 550, 1050, {128, 128, 179}));  // half a white texel added
        EXPECT_TRUE(near(frame, 450, 950, {128, 0, 51}));      // half a red one
        EXPECT_TRUE(near(frame, 675, 925, {0, 255, 0}));       // a corner of the texture only
        EXPECT_TRUE(near(frame, 500, 250, {0, 255, 0}));       // mirrored: green on the left
        EXPECT_TRUE(near(frame, 600, 250, {255, 0, 0}));
        EXPECT_TRUE(near(frame, 500, 350, {255, 255, 255}));
        EXPECT_TRUE(near(frame, 150, 950, {255, 0, 0}));  // (2, -1, 0, 3) drawn as opaque red
        EXPECT_TRUE(near(frame, 5, 5, clear));
    }
}

// A copied Image is a picture of its own (its own id); the copy's own pixels are drawn, not the
// original's, and the original's stay its own.
TEST_P(SdlRender, ACopiedPictureIsUploadedAfresh) {
    auto red = std::make_shared<Image>("pixel", 1, 1);
    red->rgba = {255, 0, 0, 255};
    auto green = std::make_shared<Image>(*red);
    green->rgba = {0, 255, 0, 255};
    ASSERT_NE(red->id, green->id);
    for (const ImagePtr& img : {ImagePtr(red), ImagePtr(green), ImagePtr(red)}) {
        DrawList list;
        quad(list, 100, 100, 300, 300, Color::white(), BlendMode::Alpha, img);
        const Image frame = frameOf(list, 2);
        EXPECT_TRUE(near(frame, 200, 200, {img->rgba[0], img->rgba[1], 0}));
    }
}

TEST_P(SdlRender, TextLandsInItsBoxAlignedAndTurned) {
    struct Case {
        const char* text;
        TextAlign align;
        float rotation;
    };
    auto draw = [&](const Case& c) {
        DrawList list;
        text(list, c.text, 360, 640, 600, 100, 60, c.align, c.rotation);
        return ink(frameOf(list), 0, 0, kLogicalWidth, kLogicalHeight);
    };
    const Ink left = draw({"IIII", TextAlign::Left, 0});
    const Ink center = draw({"IIII", TextAlign::Center, 0});
    const Ink right = draw({"IIII", TextAlign::Right, 0});
    const Ink turned = draw({"WWWWWWWW", TextAlign::Center, 90});
    const Ink flat = draw({"WWWWWWWW", TextAlign::Center, 0});
    const Ink twoLines = draw({"W\nW", TextAlign::Center, 0});
    const Ink oneLine = draw({"W", TextAlign::Center, 0});
    ASSERT_GT(center.count, 100) << "no text was drawn";
    EXPECT_TRUE(Log::take().empty());
    // Inside the box (60..660 across, 590..690 down) and where the alignment puts it.
    for (const Ink* k : {&left, &center, &right, &flat}) {
        EXPECT_GE(k->minX, 60);
        EXPECT_LE(k->maxX, 660);
        EXPECT_GE(k->minY, 590);
        EXPECT_LE(k->maxY, 690);
    }
    EXPECT_LT(left.cx, 200);
    EXPECT_NEAR(center.cx, 360, 12);
    EXPECT_GT(right.cx, 520);
    EXPECT_NEAR(center.cy, 640, 12);
    // Turned a quarter about the box centre: tall instead of wide.
    EXPECT_GT(flat.maxX - flat.minX, 3 * (flat.maxY - flat.minY));
    EXPECT_GT(turned.maxY - turned.minY, 3 * (turned.maxX - turned.minX));
    EXPECT_NEAR(turned.cx, 360, 12);
    EXPECT_NEAR(turned.cy, 640, 12);
    EXPECT_GT(twoLines.maxY - twoLines.minY, 1.8 * (oneLine.maxY - oneLine.minY));
}

TEST_P(SdlRender, ScreenshotIsThePngOfTheLastFrame) {
    const fs::path dir = scratchDir("shot");
    const std::string path = (dir / "frame.png").string();
    EXPECT_FALSE(platform->renderer().screenshot(path)) << "nothing drawn yet";
    auto lines = Log::take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::Error);

    DrawList list;
    list.clearColor = Color(0.2f, 0.4f, 0.6f);
    quad(list, 0, 0, 360, 640, Color(1, 1, 0));
    platform->renderer().render(list);
    platform->renderer().render(DrawList{});  // a later frame is the one written
    platform->renderer().render(list);
    ASSERT_TRUE(platform->renderer().screenshot(path));
    Image png;
    ASSERT_TRUE(sdltest::loadPng(path, png));
    EXPECT_EQ(png.width, kLogicalWidth);
    EXPECT_EQ(png.height, kLogicalHeight);
    EXPECT_TRUE(near(png, 100, 100, {255, 255, 0}));
    EXPECT_TRUE(near(png, 600, 1200, {51, 102, 153}));
    EXPECT_EQ(png.pixel(600, 1200)[3], 255);

    EXPECT_FALSE(platform->renderer().screenshot((dir / "missing" / "x.png").string()));
    lines = Log::take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("missing"), std::string::npos);
    fs::remove_all(dir);
}

// Frames whose start stays the same are drawn from a copy of that start: they must come out
// exactly as when everything is drawn afresh.
TEST_P(SdlRender, AFrameFromTheCopyOfItsUnchangedStartIsTheSameAsOneDrawnAfresh) {
    auto frameWithTail = [](float tailX) {
        DrawList list;
        list.clearColor = Color(0.1f, 0.2f, 0.3f);
        quad(list, 50, 50, 650, 650, Color(0.3f, 0.5f, 1, 0.6f), BlendMode::Additive, checker());
        quad(list, 200, 300, 500, 900, Color(1, 0.5f, 0, 0.5f));
        quad(list, 100, 600, 300, 800, Color::white(), BlendMode::Alpha, checker());
        quad(list, tailX, 400, tailX + 150, 700, Color(0, 1, 0, 0.7f), BlendMode::Additive);
        return list;
    };
    auto pixels = [&](const DrawList& list) {
        Image frame = frameOf(list);
        return frame.rgba;
    };
    DrawList other;
    quad(other, 0, 0, 720, 1280, Color(1, 0, 1));
    // Afresh: after a frame that has nothing in common with it.
    pixels(other);
    const auto fresh = pixels(frameWithTail(420));
    // From the copy: the same start for a few frames, the end moving.
    pixels(frameWithTail(100));
    pixels(frameWithTail(140));
    pixels(frameWithTail(180));
    EXPECT_EQ(pixels(frameWithTail(420)), fresh);
    // A changed start is drawn again, not taken from the copy.
    DrawList changed = frameWithTail(420);
    changed.commands[1].vertices[0].color.g = 0;
    for (DrawVertex& v : changed.commands[1].vertices) v.color = Color(0, 0, 1, 0.5f);
    const Image frame = frameOf(changed);
    EXPECT_TRUE(near(frame, 350, 850, {13, 26, 166}, 4));  // blue over the clear colour
}

// A frame in which only a few commands changed is drawn again only where they are and where they
// were last frame: it must come out exactly as when everything is drawn afresh, with what lies
// over the changed parts (a panel with soft edges, a mirrored picture, a label, a tinted picture)
// and a changed part that jumps far away.
TEST_P(SdlRender, AFrameDrawnAgainOnlyWhereItChangedIsTheSameAsOneDrawnAfresh) {
    const ImagePtr panel = softEdgedPanel(200, 40, true);
    const ImagePtr squares = checker();
    auto frameAt = [&](float turn, float slide) {
        DrawList list;
        list.clearColor = Color(0.1f, 0.2f, 0.3f);
        quad(list, 0, 0, 720, 1280, Color(0.4f, 0.4f, 0.4f));
        quad(list, 60, 60, 660, 660, Color(0.3f, 0.5f, 1, 0.6f), BlendMode::Additive, squares);
        // A turning square, half of it see-through, and a square that slides.
        DrawCommand mesh;
        const float c = std::cos(turn), s = std::sin(turn);
        auto corner = [&](float x, float y, float alpha) {
            return DrawVertex{360 + x * c - y * s, 330 + x * s + y * c, 0, 0,
                              Color(1, 0.8f, 0.2f, alpha)};
        };
        for (int k = 0; k < 4; ++k) {
            const float alpha = k % 2 ? 0.5f : 1;
            const float x0 = k == 0 || k == 3 ? -110 : 110, y0 = k < 2 ? -110 : 110;
            const float x1 = k == 0 || k == 1 ? 110 : -110, y1 = k == 0 || k == 3 ? -110 : 110;
            mesh.vertices.push_back(corner(0, 0, alpha));
            mesh.vertices.push_back(corner(x0, y0, alpha));
            mesh.vertices.push_back(corner(x1, y1, alpha));
        }
        list.commands.push_back(mesh);
        quad(list, slide, 760, slide + 120, 880, Color(0, 1, 0, 0.7f));
        // Still things over them.
        quad(list, 230, 200, 490, 460, Color::white(), BlendMode::Alpha, panel);
        quad(list, 380, 380, 520, 520, Color::white(), BlendMode::Alpha, squares);
        std::swap(list.commands.back().vertices[0].u, list.commands.back().vertices[1].u);
        list.commands.back().vertices[3].u = list.commands.back().vertices[0].u;
        std::swap(list.commands.back().vertices[2].u, list.commands.back().vertices[5].u);
        list.commands.back().vertices[4].u = list.commands.back().vertices[2].u;
        text(list, "Twirl 42", 360, 330, 400, 80, 48);
        // Labels across the sliding square's way: level ones (which SDL copies 1:1, cut by
        // the rectangles drawn again) at whole and fractional places, and a turned one.
        text(list, "NEXT SPINNER", 360, 820, 700, 80, 40);
        for (float x : {151.7f, 333.33f, 517.9f})
            text(list, "No. 12", x, 790.6f + x / 100, 300, 60, 30, TextAlign::Center);
        text(list, "1.0 k", 470, 850, 200, 60, 34, TextAlign::Center, 12);
        quad(list, 40, 700, 680, 940, Color(1, 1, 1, 0.4f), BlendMode::Alpha, squares);
        return list;
    };
    auto pixels = [&](const DrawList& list) { return frameOf(list).rgba; };
    for (int k = 0; k < 6; ++k) pixels(frameAt(0.1f * float(k), 80 + 20 * float(k)));
    const auto drawnAgain = pixels(frameAt(0.9f, 520));  // the square jumped far
    const auto unchanged = pixels(frameAt(0.9f, 520));
    DrawList other;
    quad(other, 0, 0, 720, 1280, Color(1, 0, 1));
    pixels(other);
    const auto fresh = pixels(frameAt(0.9f, 520));
    EXPECT_TRUE(drawnAgain == fresh);
    EXPECT_TRUE(unchanged == fresh);
}

// What the window shows is the frame drawn afresh, while a glow fades, a counter ticks over a
// mark and a panel that change later, a square jumps far away, changes die down to the counter
// and a light far away, and a screenshot is taken in between. (The software renderer draws a
// picture scaled on the fly in its first two frames at a size and from a scaled copy after, which
// may differ in the last bit; a frame drawn afresh here has the copies already, so the first two
// are compared with OpenGL ES only.)
TEST_P(SdlRender, WhatTheWindowShowsIsTheFrameDrawnAfreshWhileOnlyPartsChange) {
    const ImagePtr panel = softEdgedPanel(200, 40, true);
    const ImagePtr squares = checker();
    auto frameAt = [&](int k) {
        DrawList list;
        list.clearColor = Color(0.1f, 0.2f, 0.3f);
        quad(list, 0, 0, 720, 1280, Color(0.4f, 0.4f, 0.4f));
        quad(list, 60, 60, 660, 660, Color(0.3f, 0.5f, 1, 0.6f), BlendMode::Additive, squares);
        // Something far away that changes every frame.
        quad(list, 600, 1180, 700, 1260, Color(1, 1, 0, 0.3f + 0.01f * float(k % 50)));
        const float fade = k < 10 ? 0.9f - 0.08f * float(k) : 0.1f;
        quad(list, 110, 110, 610, 610, Color(1, 0.3f, 0.3f, fade), BlendMode::Additive, squares);
        const float slide = k < 12 ? 80 + 20 * float(k) : 500;  // then stands still, far away
        quad(list, slide, 760, slide + 120, 880, Color(0, 1, 0, 0.7f));
        quad(list, 230, 200, 490, 460, Color::white(), BlendMode::Alpha, panel);
        quad(list, 40, 700, 680, 940, Color(1, 1, 1, 0.4f), BlendMode::Alpha, squares);
        // Under the counter a panel, which stands still until it fades at frame 45, and a mark
        // within the counter's reach, which changes at frame 40.
        quad(list, 180, 1060, 540, 1140, Color(0.2f, 0.6f, 0.2f, k < 45 ? 0.8f : 0.5f));
        quad(list, 350, 1092, 370, 1108, Color(1, 0, 0, k < 40 ? 1 : 0.5f));
        text(list, std::to_string(100 + k), 360, 1100, 300, 80, 48);
        return list;
    };
    constexpr int kFrames = 60;
    std::vector<Image> shown(kFrames);
    for (int k = 0; k < kFrames; ++k) {
        ASSERT_TRUE(sdltest::drawAndReadWindow(*platform, frameAt(k), shown[k]));
        if (k == 30) frameOf(frameAt(k));  // a screenshot reads the frame in between
    }
    expectDrawnAfresh(frameAt, shown, GetParam() == Renderer::Software ? 2 : 0);
}

// A list scrolled by fractions of a pixel between an opaque header and footer drawn over it: a
// scrolling frame is drawn again only between the bars, and every frame the window shows is the
// frame drawn afresh, while entries slide under the bars and out of sight, and when the header
// changes (its counter ticks) so that what lies under it is drawn again too.
TEST_P(SdlRender, AListScrolledUnderBarsIsTheFrameDrawnAfresh) {
    const ImagePtr panel = softEdgedPanel(200, 40, true);
    const ImagePtr squares = checker();
    auto frameAt = [&](int k) {
        DrawList list;
        list.clearColor = Color(0.1f, 0.2f, 0.3f);
        quad(list, 0, 0, 720, 1280, Color(0.3f, 0.2f, 0.5f));
        quad(list, 60, 60, 660, 1200, Color(0.3f, 0.5f, 1, 0.6f), BlendMode::Additive, squares);
        const float scroll = 7.3f * float(k);
        for (int e = 0; e < 6; ++e) {
            const float top = 150 + 250 * float(e) - scroll;
            quad(list, 10, top, 710, top + 262, Color::white(), BlendMode::Alpha, panel);
            quad(list, 80, top + 40, 280, top + 240, Color(0.7f, 0.6f, 1, 0.8f), BlendMode::Alpha,
                 squares);
            DrawCommand mesh;  // a turning fan, its outer half see-through
            for (int t = 0; t < 8; ++t) {
                const float a0 = 0.785f * float(t) + 0.05f * float(k), a1 = a0 + 0.785f;
                const float alpha = t % 2 ? 0.5f : 1;
                const Color colour(0.9f, 0.4f + 0.05f * float(t), 0.2f, alpha);
                mesh.vertices.push_back({180, top + 140, 0, 0, colour});
                mesh.vertices.push_back(
                    {180 + 90 * std::cos(a0), top + 140 + 90 * std::sin(a0), 0, 0, colour});
                mesh.vertices.push_back(
                    {180 + 90 * std::cos(a1), top + 140 + 90 * std::sin(a1), 0, 0, colour});
            }
            list.commands.push_back(mesh);
            text(list, "No. " + std::to_string(e + 1), 480, top + 100, 300, 60, 30);
        }
        // The header (a counter on it that ticks at frame 20) and the footer, each with a
        // shadow over the list.
        quad(list, 0, 0, 720, 250, Color(0.26f, 0.16f, 0.52f));
        quad(list, 0, 250, 720, 276, Color(0.05f, 0.02f, 0.12f, 0.45f), BlendMode::Alpha, squares);
        text(list, k < 20 ? "100" : "101", 360, 120, 300, 80, 48);
        quad(list, 0, 1110, 720, 1280, Color(0.26f, 0.16f, 0.52f));
        quad(list, 0, 1084, 720, 1110, Color(0.05f, 0.02f, 0.12f, 0.45f), BlendMode::Alpha,
             squares);
        quad(list, 110, 1140, 610, 1248, Color::white(), BlendMode::Alpha, panel);
        return list;
    };
    constexpr int kFrames = 40;
    std::vector<Image> shown(kFrames);
    for (int k = 0; k < kFrames; ++k)
        ASSERT_TRUE(sdltest::drawAndReadWindow(*platform, frameAt(k), shown[k]));
    expectDrawnAfresh(frameAt, shown, GetParam() == Renderer::Software ? 2 : 0);
}

// Added glows of many fades, at fractions of a pixel, drawn again only where the frame changed
// (the software renderer copies only the tiles where a glow adds something) give the pixels they
// give in a frame drawn afresh.
TEST_P(SdlRender, AFadingGlowDrawnAgainWhereItChangedIsTheSameAsDrawnAfresh) {
    auto round = std::make_shared<Image>("round", 128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const double d = std::hypot(x - 63.5, y - 63.5) / 64.0;
            std::uint8_t* p = round->pixel(x, y);
            p[0] = 255, p[1] = 200, p[2] = 120;
            p[3] = std::uint8_t(std::lround(255 * std::pow(std::max(0.0, 1 - d), 2.5)));
        }
    auto frameAt = [&](int k) {
        DrawList list;
        list.clearColor = Color(0.1f, 0.1f, 0.2f);
        quad(list, 0, 0, 720, 1280, Color(0.3f, 0.2f, 0.4f));
        const float fade[] = {1, 0.7f, 0.4f, 0.2f, 0.1f, 0.05f, 0.02f, 0.01f};
        const float a = fade[k % 8];
        quad(list, 104.047f, 344.047f, 615.953f, 855.953f, Color(1, 0.29f, 0.29f, a),
             BlendMode::Additive, round);
        quad(list, 151.5f, 391.5f, 568.5f, 808.5f, Color(1, 1, 1, a / 2), BlendMode::Additive,
             round);
        quad(list, 300, 900 + float(k), 420, 1000 + float(k), Color(0, 1, 0, 0.7f));
        return list;
    };
    DrawList other;
    quad(other, 0, 0, 720, 1280, Color(1, 0, 1));
    for (int k = 0; k < 8; ++k) {
        // After the last frame (drawn afresh) this one is drawn again where it changed.
        const auto again = frameOf(frameAt(k)).rgba;
        frameOf(other);
        EXPECT_TRUE(again == frameOf(frameAt(k)).rgba) << "fade " << k;
    }
}

// A mesh whose triangles are partly see-through (a fading outline) keeps its order: what comes
// later covers what came before, blended or not.
TEST_P(SdlRender, AMeshOfOpaqueAndSeeThroughTrianglesKeepsItsOrder) {
    DrawList list;
    DrawCommand mesh;
    auto square = [&](float x0, float y0, float x1, float y1, Color c) {
        const DrawVertex a{x0, y0, 0, 0, c}, b{x1, y0, 0, 0, c}, d{x1, y1, 0, 0, c}, e{x0, y1, 0, 0, c};
        for (const DrawVertex& v : {a, b, d, a, d, e}) mesh.vertices.push_back(v);
    };
    square(100, 100, 400, 400, Color(1, 0, 0));        // red
    square(250, 250, 550, 550, Color(0, 0, 1, 0.5f));  // half blue over it
    square(350, 350, 650, 650, Color(0, 1, 0));        // green over both
    square(500, 500, 600, 600, Color(1, 1, 1, 0.5f));  // half white over the green
    list.commands.push_back(mesh);
    const Image frame = frameOf(list, 2);
    EXPECT_TRUE(near(frame, 150, 150, {255, 0, 0}));
    EXPECT_TRUE(near(frame, 300, 300, {128, 0, 128}, 4));
    EXPECT_TRUE(near(frame, 450, 300, {0, 0, 128}, 4));
    EXPECT_TRUE(near(frame, 375, 375, {0, 255, 0}));
    EXPECT_TRUE(near(frame, 550, 550, {128, 255, 128}, 4));
}

// An added glow is drawn only where it adds something; where it does, it lands in place.
TEST_P(SdlRender, AnAddedGlowAddsWhereItShowsAndNothingElsewhere) {
    auto halfLit = std::make_shared<Image>("half", 8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            std::uint8_t* p = halfLit->pixel(x, y);
            p[0] = p[1] = p[2] = 255;
            p[3] = x >= 4 && y >= 2 ? 255 : 0;  // lit: the right half below the top quarter
        }
    DrawList list;
    list.clearColor = Color(0.2f, 0.2f, 0.2f);
    quad(list, 100, 100, 500, 500, Color(1, 0.5f, 0, 0.5f), BlendMode::Additive, halfLit);
    const Image frame = frameOf(list, 4);  // the later frames draw from a scaled copy
    const Rgb clear{51, 51, 51};
    EXPECT_TRUE(near(frame, 150, 300, clear));
    EXPECT_TRUE(near(frame, 450, 120, clear));
    EXPECT_TRUE(near(frame, 450, 400, {51 + 128, 51 + 64, 51}, 4));
    EXPECT_TRUE(near(frame, 420, 480, {51 + 128, 51 + 64, 51}, 4));
    EXPECT_TRUE(near(frame, 600, 400, clear));
}

// A panel with soft edges: its opaque inside and its blended edges make one picture.
TEST_P(SdlRender, APanelWithSoftEdgesIsDrawnWholeInsideAndAtItsEdges) {
    const ImagePtr panel = softEdgedPanel(255, 0, false);
    DrawList list;
    list.clearColor = Color(0, 0, 1);
    quad(list, 100, 100, 420, 420, Color::white(), BlendMode::Alpha, panel);
    quad(list, 100, 600, 420, 920, Color(0.5f, 1, 1, 0.5f), BlendMode::Alpha, panel);  // tinted
    const Image frame = frameOf(list, 4);  // the later frames draw from a scaled copy
    EXPECT_TRUE(near(frame, 260, 760, {64, 0, 128}, 4));  // half of a half-red over the blue
    EXPECT_TRUE(near(frame, 260, 260, {255, 0, 0}));  // the middle
    EXPECT_TRUE(near(frame, 150, 260, {255, 0, 0}));  // opaque, outside the unblended part
    EXPECT_TRUE(near(frame, 260, 365, {255, 0, 0}));
    EXPECT_TRUE(near(frame, 102, 260, {0, 0, 255}, 40));  // the transparent rim
    EXPECT_TRUE(near(frame, 260, 418, {0, 0, 255}, 40));
    const Rgb half = at(frame, 130, 260);  // the half-transparent ring blends
    EXPECT_GT(half.r, 60);
    EXPECT_GT(half.b, 30);
}

// Under the last opaque picture that fills the screen nothing needs drawing; anything that
// lets some of it through must not hide what is under it.
TEST_P(SdlRender, OnlyAWholeOpaquePictureHidesWhatIsUnderIt) {
    auto opaque = std::make_shared<Image>("opaque", 2, 2);
    opaque->rgba = {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    auto holed = std::make_shared<Image>("holed", 2, 2);
    holed->rgba = {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 0};
    struct Case {
        const char* what;
        ImagePtr picture;
        float alpha;
        float right;  // the picture's right edge
        bool seesRed;  // the red square under it shows at (100, 100)
    } cases[] = {
        {"opaque, whole screen", opaque, 1, 720, false},
        {"half transparent", opaque, 0.5f, 720, true},
        {"a texel transparent", holed, 1, 720, false},  // hides the top left, where red is
        {"short of the right edge", opaque, 1, 700, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawList list;
        quad(list, 50, 50, 150, 150, Color(1, 0, 0));
        quad(list, 600, 1100, 700, 1200, Color(1, 0, 0));  // under the transparent texel
        quad(list, 0, 0, c.right, 1280, Color(1, 1, 1, c.alpha), BlendMode::Alpha, c.picture);
        quad(list, 300, 300, 400, 400, Color(0, 1, 0));
        const Image frame = frameOf(list, 2);
        const Rgb red = at(frame, 100, 100);
        EXPECT_EQ(red.r > 100, c.seesRed);
        EXPECT_TRUE(near(frame, 350, 350, {0, 255, 0}));
        if (c.picture == holed) {
            EXPECT_GT(at(frame, 690, 1190).r, 100);  // red through the transparent texel
        }
        if (c.right < 720) {
            EXPECT_TRUE(near(frame, 710, 600, {0, 0, 0}));  // the clear colour beside it
        }
    }
}

// The texture holds a picture the kit can make again, so our copy of its pixels goes with the
// upload; a lost device makes it again, and the frame is the same. A picture that cannot be made
// again keeps its pixels. On the software renderer, which copies an added glow only where its
// texels show, the glow gets its pixels back, once, to see where that is.
TEST_P(SdlRender, APictureThatCanBeMadeAgainLetsItsPixelsGoOnceUploaded) {
    auto remakeable = [](const char* name, int& count) {
        auto made = std::make_shared<Image>(*assets::generateTexture(name));
        made->remake = [&count, name] {
            ++count;
            return assets::generateTexture(name)->rgba;
        };
        return ImagePtr(made);
    };
    int coinMade = 0, glowMade = 0;
    const ImagePtr coin = remakeable("coin", coinMade), glow = remakeable("glow", glowMade);
    const ImagePtr plain = checker();
    DrawList list;
    list.clearColor = Color(0, 0, 0.2f);
    quad(list, 100, 100, 420, 420, Color::white(), BlendMode::Alpha, coin);
    quad(list, 300, 500, 600, 800, Color(1, 1, 1, 0.8f), BlendMode::Alpha, coin);
    quad(list, 100, 900, 300, 1100, Color::white(), BlendMode::Alpha, plain);
    quad(list, 400, 900, 528, 1028, Color(1, 0.8f, 0.4f, 0.7f), BlendMode::Additive, glow);
    const Image before = frameOf(list, 2);
    EXPECT_FALSE(coin->hasPixels());
    EXPECT_TRUE(plain->hasPixels());
    EXPECT_EQ(coinMade, 0);
    const bool looksAtGlows = GetParam() == Renderer::Software;
    EXPECT_EQ(glow->hasPixels(), looksAtGlows);
    EXPECT_EQ(glowMade, looksAtGlows ? 1 : 0);
    sdltest::pushDeviceReset();
    std::vector<InputEvent> events;
    platform->window().poll(events);
    const Image after = frameOf(list, 2);
    EXPECT_TRUE(after.rgba == before.rgba) << "the frame after the lost device differs";
    EXPECT_FALSE(coin->hasPixels());
    EXPECT_EQ(coinMade, 1) << "uploaded again after the lost device, from pixels made again";
    EXPECT_TRUE(coin->pixels() == assets::generateTexture("coin")->rgba);
}

// A glow whose pixels went with the upload and cannot be made again is drawn whole: nothing
// reads texels that are not there.
TEST_P(SdlRender, AGlowWhosePixelsDoNotComeBackIsDrawnWhole) {
    auto made = std::make_shared<Image>(*assets::generateTexture("glow"));
    made->remake = [] { return std::vector<std::uint8_t>(); };
    const ImagePtr glow = made;
    DrawList list;
    list.clearColor = Color(0.1f, 0.1f, 0.1f);
    quad(list, 300, 300, 428, 428, Color::white(), BlendMode::Additive, glow);
    const Image frame = frameOf(list);
    EXPECT_FALSE(glow->hasPixels());
    EXPECT_GT(at(frame, 364, 364).r, 200) << "the glow's centre";
    EXPECT_TRUE(near(frame, 100, 100, {26, 26, 26}));
}

INSTANTIATE_TEST_SUITE_P(Renderers, SdlRender,
                         ::testing::Values(Renderer::Software, Renderer::OpenGLES2),
                         [](const auto& info) {
                             return info.param == Renderer::Software ? "Software" : "OpenGLES2";
                         });

// A slanted edge must come out with in-between shades, not a staircase. (Supersampling is asked
// for: on a GL driver that rasterises on the CPU, as here, the default is 1x.)
TEST(SdlRenderGl, SupersampledEdgesAreSmooth) {
    std::string why;
    auto platform = offscreen(Renderer::OpenGLES2, &why, 2);
    if (!platform) SKIP_OR_FAIL_WITHOUT_GL(why);
    DrawList list;
    DrawCommand tri;
    tri.vertices = {{100, 100, 0, 0, Color::white()},
                    {600, 300, 0, 0, Color::white()},
                    {100, 1100, 0, 0, Color::white()}};
    list.commands.push_back(tri);
    platform->renderer().render(list);
    EXPECT_FLOAT_EQ(platform->supersampling(), 2.0f);
    Image frame;
    ASSERT_TRUE(sdltest::readFrame(*platform, frame));
    int partial = 0;
    for (int y = 300; y < 1000; ++y)
        for (int x = 100; x < 620; ++x) {
            const int v = frame.pixel(x, y)[0];
            if (v > 40 && v < 215) ++partial;
        }
    EXPECT_GT(partial, 300);  // about one a row along the 700-row edge
}

TEST(SdlPlatformTest, AutoPicksOpenGlesOnAGpuAndSoftwareOnACpuRasteriser) {
    bool gles = false, glesOnCpu = false;
    std::string why;
    if (auto gl = offscreen(Renderer::OpenGLES2, &why)) {
        gles = true;
        glesOnCpu = gl->drawsOnCpu();
    } else if (kGlRequired) {
        ADD_FAILURE() << "no OpenGL ES 2 here, which this build requires: " << why;
    } else {
        std::fprintf(stderr, "NOT CHECKED: which renderer auto takes where OpenGL ES 2 works (%s)\n",
                     why.c_str());
    }
    auto platform = offscreen(Renderer::Auto);
    ASSERT_TRUE(platform);
    if (gles) {
        EXPECT_EQ(platform->rendererName(), glesOnCpu ? "software" : "opengles2");
    }
    const double bare = measureBareFrameMicros(*platform, 30);
    EXPECT_GT(bare, 0);
    std::cout << "auto renderer: " << platform->rendererName() << ", bare frame " << bare
              << " us\n";
}

// Mesa can only rasterise on the CPU without a GPU device, so `auto` does not load the GL driver
// stack to find that out.
TEST(SdlPlatformTest, AGpuIsTakenFromTheDeviceFolder) {
    namespace fs = std::filesystem;
    struct Case {
        std::vector<std::string> files;  // made inside the device folder
        bool gpu;
    };
    const Case cases[] = {
        {{}, false},
        {{"dri/by-path/x"}, false},  // the folder, but no card or render node in it
        {{"null", "fb0"}, false},
        {{"dri/renderD128"}, true},
        {{"dri/card0"}, true},
        {{"nvidia0"}, true},
        {{"dxg"}, true},
    };
    for (const Case& c : cases) {
        const fs::path dev = fs::temp_directory_path() / ("twirl-dev-" + std::to_string(getpid()));
        fs::remove_all(dev);
        fs::create_directories(dev);
        std::string name;
        for (const std::string& f : c.files) {
            fs::create_directories((dev / f).parent_path());
            std::ofstream(dev / f).put('\n');
            name += f + " ";
        }
        SCOPED_TRACE(name);
        EXPECT_EQ(sdltest::gpuDevicePresent(dev.string()), c.gpu);
        fs::remove_all(dev);
    }
    EXPECT_FALSE(sdltest::gpuDevicePresent("/no/such/folder"));
}

// Whether this process has loaded a GL driver (Mesa's DRI drivers, LLVM) or libGL itself.
bool glDriverLoaded() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("_dri.so") != std::string::npos ||
            line.find("libLLVM") != std::string::npos || line.find("/libGL.so") != std::string::npos ||
            line.find("/libGLX.so") != std::string::npos)
            return true;
    return false;
}

TEST(SdlPlatformTest, AutoWithoutAGpuLoadsNoGlDriver) {
    if (sdltest::gpuDevicePresent("/dev")) GTEST_SKIP() << "this machine shows a GPU";
    ASSERT_FALSE(glDriverLoaded());
    for (const bool window : {false, true}) {
        SCOPED_TRACE(window ? "window" : "offscreen");
        SdlOptions options;
        options.offscreen = !window;
        if (window) setenv("SDL_VIDEODRIVER", "dummy", 1);
        std::string error;
        auto platform = SdlPlatform::create(options, error);
        if (window) unsetenv("SDL_VIDEODRIVER");
        ASSERT_TRUE(platform) << error;
        EXPECT_EQ(platform->rendererName(), "software");
        EXPECT_TRUE(platform->drawsOnCpu());
        EXPECT_FALSE(glDriverLoaded());
    }
}

// Without a display there is no window (not even an invisible one): one sentence that says what
// to do instead, nothing else on stderr, and the next attempt starts clean.
TEST(SdlPlatformTest, NoDisplayIsOneClearSentence) {
    const char* names[] = {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"};
    std::vector<std::optional<std::string>> saved;
    for (const char* n : names)
        saved.push_back(std::getenv(n) ? std::optional<std::string>(std::getenv(n)) : std::nullopt);
    struct Case {
        const char* driver;  // SDL_VIDEODRIVER, or null
    };
    for (const Case& c : {Case{"twirl-no-such-display"}, Case{nullptr}}) {
        SCOPED_TRACE(c.driver ? c.driver : "(no driver named)");
        for (const char* n : names) unsetenv(n);
        if (c.driver) setenv("SDL_VIDEODRIVER", c.driver, 1);
        Log::clear();
        std::string error;
        StderrCapture capture;
        auto platform = SdlPlatform::create(SdlOptions{}, error);
        const std::string printed = capture.finish();
        EXPECT_FALSE(platform);
        EXPECT_EQ(error.rfind("Twirl cannot open a window: no display is available (SDL: ", 0), 0u)
            << error;
        EXPECT_NE(error.find("). `twirl --script FILE --render` plays a script without one."),
                  std::string::npos)
            << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
        EXPECT_EQ(printed, "");
        EXPECT_TRUE(Log::take().empty());
    }
    for (std::size_t i = 0; i < saved.size(); ++i)
        if (saved[i])
            setenv(names[i], saved[i]->c_str(), 1);
        else
            unsetenv(names[i]);
    EXPECT_TRUE(offscreen(Renderer::Software));
}

// In the child: fontconfig knows no fonts. One error line; labels are skipped, the rest draws.
void noFontChild(const fs::path& dir) {
    const fs::path conf = dir / "fonts.conf";
    std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    setenv("FONTCONFIG_FILE", conf.c_str(), 1);
    Log::clear();
    auto platform = offscreen(Renderer::Software);
    if (!platform) std::exit(3);
    const auto lines = Log::take();
    check(lines.size() == 1 && lines[0].level == LogLevel::Error &&
              lines[0].text.find("no font") != std::string::npos,
          "one error line about the font");
    DrawList list;
    text(list, "WWWW", 360, 640, 600, 100, 60);
    quad(list, 0, 0, 10, 10, Color(0, 1, 0));
    platform->renderer().render(list);
    Image frame;
    check(sdltest::readFrame(*platform, frame), "the frame reads back");
    check(ink(frame, 20, 0, kLogicalWidth, kLogicalHeight).count == 0, "no label drawn");
    check(frame.pixel(5, 5)[1] == 255, "the rest is drawn");
    check(Log::take().empty(), "no more lines when labels come");
    std::exit(failures ? 1 : 0);
}

TEST(SdlRenderFonts, NoFontMeansOneErrorAndNoLabels) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path dir = scratchDir("nofont");
    EXPECT_EXIT(noFontChild(dir), ::testing::ExitedWithCode(0), "");
    fs::remove_all(dir);
}

// The URL reaches xdg-open as one argument, exactly as given: nothing in it is run.
TEST(SystemLinkOpenerTest, UrlIsOneArgumentNeverAShellLine) {
    const fs::path dir = scratchDir("links");
    const fs::path got = dir / "argv";
    const fs::path fake = dir / "xdg-open";
    std::ofstream(fake) << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << got.string()
                        << ".tmp'\nmv '" << got.string() << ".tmp' '" << got.string() << "'\n";
    fs::permissions(fake, fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    const std::string savedPath = path ? path : "";
    setenv("PATH", (dir.string() + ":" + savedPath).c_str(), 1);
    const std::string url = "https://store.invalid/store/apps/details?id=a.b&x=$(touch${IFS}" +
                            (dir / "pwned").string() + ");'\"`id`";
    Log::clear();
    {
        auto links = createSystemLinkOpener();
        links->open(url);
        for (int i = 0; i < 400 && !fs::exists(got); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    setenv("PATH", dir.string().c_str(), 1);  // and now none at all
    fs::remove(fake);
    {
        auto links = createSystemLinkOpener();
        links->open("https://example.org/");
    }
    setenv("PATH", savedPath.c_str(), 1);
    std::ifstream in(got);
    const std::string args((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(args, "1|" + url);
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    const auto lines = Log::take();
    ASSERT_EQ(lines.size(), 1u) << "only the missing xdg-open is reported";
    EXPECT_EQ(lines[0].level, LogLevel::Warning);
    EXPECT_NE(lines[0].text.find("xdg-open"), std::string::npos) << lines[0].text;
    fs::remove_all(dir);
}

std::vector<InputEvent> pollAll(SdlPlatform& platform) {
    std::vector<InputEvent> events;
    platform.window().poll(events);
    return events;
}

::testing::AssertionResult isEvent(const InputEvent& e, InputEvent::Kind kind, float x, float y) {
    if (e.kind == kind && std::fabs(e.x - x) <= 1 && std::fabs(e.y - y) <= 1)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "event kind " << int(e.kind) << " at (" << e.x << ", " << e.y << "), expected kind "
           << int(kind) << " at (" << x << ", " << y << ")";
}

// Mouse and touch land on the same logical pixel (origin bottom-left) at any window shape.
TEST(SdlWindow, MouseAndTouchMapThroughTheLetterbox) {
    auto platform = offscreen(Renderer::Software);
    ASSERT_TRUE(platform);
    struct Case {
        int width, height;  // window
        int mx, my;         // window pixel
        float gx, gy;       // game pointer
    };
    const Case cases[] = {
        {720, 1280, 100, 200, 100, 1080}, {450, 800, 225, 400, 360, 640},  // same shape, smaller
        {900, 800, 270, 80, 72, 1152},                                     // bars left and right
        {450, 1000, 45, 150, 72, 1200},                                    // bars above and below
        {900, 800, 10, 80, 0, 1152},  // on the left bar: held on the screen's edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.width << "x" << c.height << " at " << c.mx << "," << c.my);
        sdltest::setWindowSize(*platform, c.width, c.height);
        platform->renderer().render(DrawList{});
        pollAll(*platform);
        using K = InputEvent::Kind;
        sdltest::pushMouse(*platform, K::PointerDown, c.mx, c.my);
        sdltest::pushMouse(*platform, K::PointerMove, c.mx, c.my);
        sdltest::pushMouse(*platform, K::PointerUp, c.mx, c.my, true);  // made up from a finger
        sdltest::pushMouse(*platform, K::PointerUp, c.mx, c.my);
        auto events = pollAll(*platform);
        ASSERT_EQ(events.size(), 3u);
        EXPECT_TRUE(isEvent(events[0], K::PointerDown, c.gx, c.gy));
        EXPECT_TRUE(isEvent(events[1], K::PointerMove, c.gx, c.gy));
        EXPECT_TRUE(isEvent(events[2], K::PointerUp, c.gx, c.gy));
        EXPECT_FALSE(events[2].touch) << "the mouse stays where it is let go";

        const float fx = (c.mx + 0.5f) / c.width, fy = (c.my + 0.5f) / c.height;
        sdltest::pushFinger(*platform, K::PointerDown, fx, fy, 7);
        sdltest::pushFinger(*platform, K::PointerDown, 0.9f, 0.9f, 8);  // a second finger: ignored
        sdltest::pushFinger(*platform, K::PointerMove, 0.8f, 0.8f, 8);
        sdltest::pushMouse(*platform, K::PointerMove, 5, 5);  // the mouse waits for the finger
        sdltest::pushFinger(*platform, K::PointerMove, fx, fy, 7);
        sdltest::pushFinger(*platform, K::PointerUp, fx, fy, 8);
        sdltest::pushFinger(*platform, K::PointerUp, fx, fy, 7);
        events = pollAll(*platform);
        ASSERT_EQ(events.size(), 3u);
        EXPECT_TRUE(isEvent(events[0], K::PointerDown, c.gx, c.gy));
        EXPECT_TRUE(isEvent(events[1], K::PointerMove, c.gx, c.gy));
        EXPECT_TRUE(isEvent(events[2], K::PointerUp, c.gx, c.gy));
        EXPECT_TRUE(events[2].touch) << "a lifted finger leaves the screen";
    }
}

TEST(SdlWindow, KeysQuitAndScreenshotsAndTheClockRuns) {
    const fs::path dir = scratchDir("keys") / "shots";
    SdlOptions options;
    options.offscreen = true;
    options.renderer = Renderer::Software;
    options.screenshotDir = dir.string();
    std::string error;
    auto platform = SdlPlatform::create(options, error);
    ASSERT_TRUE(platform) << error;
    std::string second;
    EXPECT_FALSE(SdlPlatform::create(options, second)) << "one window a run";
    EXPECT_FALSE(second.empty());

    DrawList list;
    list.clearColor = Color(1, 0, 0);
    platform->renderer().render(list);
    pollAll(*platform);
    Log::clear();
    sdltest::pushKey(*platform, sdltest::Key::F12);
    EXPECT_TRUE(pollAll(*platform).empty()) << "the window keeps its own keys";
    std::vector<fs::path> shots;
    if (fs::exists(dir))
        for (const auto& f : fs::directory_iterator(dir)) shots.push_back(f.path());
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].extension(), ".png");
    EXPECT_EQ(shots[0].filename().string().rfind("twirl-", 0), 0u);
    Image png;
    ASSERT_TRUE(sdltest::loadPng(shots[0].string(), png));
    EXPECT_TRUE(near(png, 10, 10, {255, 0, 0}));
    const auto lines = Log::take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::Info);
    EXPECT_NE(lines[0].text.find(shots[0].string()), std::string::npos) << lines[0].text;

    const bool windowed = !sdltest::fullscreen(*platform);
    sdltest::pushKey(*platform, sdltest::Key::F11);
    EXPECT_TRUE(pollAll(*platform).empty());
    EXPECT_EQ(sdltest::fullscreen(*platform), windowed);
    sdltest::pushKey(*platform, sdltest::Key::F11);
    pollAll(*platform);
    EXPECT_EQ(sdltest::fullscreen(*platform), !windowed);

    // Esc and the back key are the game's back; the window's close button quits.
    sdltest::pushKey(*platform, sdltest::Key::Escape);
    sdltest::pushKey(*platform, sdltest::Key::AcBack);
    sdltest::pushKey(*platform, sdltest::Key::PageDown);
    sdltest::pushWheel(*platform, 2, false);
    sdltest::pushWheel(*platform, 1, true);
    sdltest::pushQuit();
    auto events = pollAll(*platform);
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0].kind, InputEvent::Kind::Key);
    EXPECT_EQ(events[0].key, ::Key::Back);
    EXPECT_EQ(events[1].kind, InputEvent::Kind::Key);
    EXPECT_EQ(events[1].key, ::Key::Back);
    EXPECT_EQ(events[2].key, ::Key::PageDown);
    EXPECT_EQ(events[3].kind, InputEvent::Kind::Wheel);
    EXPECT_EQ(events[3].y, 2);
    EXPECT_EQ(events[4].y, 1) << "a flipped wheel's report is turned back";
    EXPECT_EQ(events[5].kind, InputEvent::Kind::Quit);

    const double t0 = platform->window().now();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const double t1 = platform->window().now();
    EXPECT_GE(t1 - t0, 0.025);
    EXPECT_LT(t1 - t0, 1.0);
    fs::remove_all(dir.parent_path());
}

// ---- the window on an X display without a window manager -------------------------------------
// Xvfb with nothing else: SDL asks in vain for fullscreen there, so the window must cover the
// display by itself. Each check runs in a child process with DISPLAY set to its own server.

pid_t startXvfb(int& display) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24",
               "-nolisten", "tcp", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    display = number.empty() ? -1 : std::atoi(number.c_str());
    return pid;
}

// In a test: an Xvfb server of its own (pid `server`, display number `display`), or the test is
// skipped when the build has no X11 or the machine no Xvfb.
#define XVFB_OR_SKIP(server, display)                                             \
    if (!sdltest::builtWithX11()) GTEST_SKIP() << "this build has no X11";       \
    int display = -1;                                                             \
    const pid_t server = startXvfb(display);                                      \
    if (server < 0 || display < 0) {                                              \
        if (server > 0) kill(server, SIGTERM), waitpid(server, nullptr, 0);      \
        GTEST_SKIP() << "no Xvfb (scripts/install-deps installs it)";             \
    }


// In a child: the game's window on X display `display` (the child ends if there is none).
std::unique_ptr<SdlPlatform> windowOnDisplay(int display, bool fullscreen, int width, int height) {
    setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    SdlOptions options;
    options.renderer = Renderer::Software;
    options.fullscreen = fullscreen;
    options.windowWidth = width;
    options.windowHeight = height;
    std::string error;
    auto platform = SdlPlatform::create(options, error);
    check(platform != nullptr, "a window on Xvfb: " + error);
    if (!platform) std::exit(1);
    return platform;
}

void noWindowManagerChild(int display, bool startFullscreen, int width, int height, int wantX,
                          int wantY, int wantW, int wantH) {
    auto platform = windowOnDisplay(display, startFullscreen, width, height);
    // Pumps the window's events until `done` holds (the X server and SDL have caught up), for ten
    // seconds at most: a loaded machine may take its time, only a real fault takes that long.
    auto settleUntil = [&](auto done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < until) {
            pollAll(*platform);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pollAll(*platform);
    };
    int x = -1, y = -1, w = 0, h = 0;
    auto at = [&](int wx, int wy, int ww, int wh) {
        return sdltest::xGeometry(*platform, x, y, w, h) && x == wx && y == wy && w == ww && h == wh;
    };
    settleUntil([&] { return at(wantX, wantY, wantW, wantH); });
    check(sdltest::xGeometry(*platform, x, y, w, h), "the window is on X11");
    check(x == wantX && y == wantY && w == wantW && h == wantH,
          "window at " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) +
              "x" + std::to_string(h));
    check(sdltest::fullscreen(*platform) == startFullscreen, "fullscreen as asked");
    // F11 switches, and switches back to the same place.
    sdltest::pushKey(*platform, sdltest::Key::F11);
    settleUntil([&] { return sdltest::fullscreen(*platform) != startFullscreen; });
    check(sdltest::fullscreen(*platform) != startFullscreen, "F11 switches");
    sdltest::pushKey(*platform, sdltest::Key::F11);
    const int x1 = x, y1 = y, w1 = w, h1 = h;
    settleUntil([&] { return sdltest::fullscreen(*platform) == startFullscreen && at(x1, y1, w1, h1); });
    int x2 = -1, y2 = -1, w2 = 0, h2 = 0;
    sdltest::xGeometry(*platform, x2, y2, w2, h2);
    check(x2 == x1 && y2 == y1 && w2 == w1 && h2 == h1,
          "after F11 twice: " + std::to_string(x2) + "," + std::to_string(y2) + " " +
              std::to_string(w2) + "x" + std::to_string(h2));
    std::exit(failures ? 1 : 0);
}

// The software renderer in a real X11 window shows its frames without OpenGL: SDL would otherwise
// put them on the window through an OpenGL texture and load the whole GL stack for it.
void softwareWindowChild(int display) {
    setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    check(!glDriverLoaded(), "no GL driver before the window");
    SdlOptions options;
    options.renderer = Renderer::Software;
    std::string error;
    auto platform = SdlPlatform::create(options, error);
    check(platform != nullptr, "a window on Xvfb: " + error);
    if (!platform) std::exit(1);
    DrawList list;
    list.clearColor = Color(0, 0, 1);
    quad(list, 100, 100, 300, 300, Color(1, 0, 0));
    Image shown;
    check(sdltest::drawAndReadWindow(*platform, list, shown), "a frame on the window");
    check(shown.width > 0 && shown.pixel(shown.width / 2, shown.height / 2)[2] > 200,
          "the window shows the frame");
    platform->renderer().render(list);
    check(!glDriverLoaded(), "no GL driver after frames on the window");
    std::exit(failures ? 1 : 0);
}

TEST(SdlWindowOnX11, TheSoftwareRendererShowsItsWindowWithoutOpenGl) {
    XVFB_OR_SKIP(server, display);
    EXPECT_EXIT(softwareWindowChild(display), ::testing::ExitedWithCode(0), "");
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
}

TEST(SdlWindowWithoutWindowManager, FullscreenCoversTheDisplayAndAWindowTooLargeShrinksToFit) {
    XVFB_OR_SKIP(server, display);
    // Fullscreen: the whole 1280 x 720 display.
    EXPECT_EXIT(noWindowManagerChild(display, true, 450, 800, 0, 0, 1280, 720),
                ::testing::ExitedWithCode(0), "");
    // 2000 x 3000 does not fit 720 rows: 405 x 720 (9:16), centred.
    EXPECT_EXIT(noWindowManagerChild(display, false, 2000, 3000, 437, 0, 405, 720),
                ::testing::ExitedWithCode(0), "");
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
}

// ---- the window under a window manager --------------------------------------------------------
// Openbox on Xvfb puts a title bar and borders around the window: the window with its frame fits
// the display.

// `shapeW` x `shapeH`: the shape the window keeps (9:16 once shrunk to the display, else its own).
void windowManagerChild(int display, int width, int height, int shapeW, int shapeH) {
    auto platform = windowOnDisplay(display, false, width, height);
    // The window manager may still be placing the window: wait (ten seconds at most, for a loaded
    // machine) until the framed window is on the display.
    int x = 0, y = 0, w = 0, h = 0, cw = 0, ch = 0, cx = 0, cy = 0;
    auto placed = [&] {
        return sdltest::xFrameGeometry(*platform, x, y, w, h) &&
               sdltest::xGeometry(*platform, cx, cy, cw, ch) && h > ch && x >= 0 && y >= 0 &&
               x + w <= 1280 && y + h <= 720;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!placed() && std::chrono::steady_clock::now() < until) {
        pollAll(*platform);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    check(sdltest::xGeometry(*platform, cx, cy, cw, ch), "the window is on X11");
    const std::string where = "frame at " + std::to_string(x) + "," + std::to_string(y) + " " +
                              std::to_string(w) + "x" + std::to_string(h) + ", window " +
                              std::to_string(cw) + "x" + std::to_string(ch);
    check(h > ch && w >= cw, "the window manager framed the window: " + where);
    check(x >= 0 && y >= 0 && x + w <= 1280 && y + h <= 720, "the frame is on the display: " + where);
    // As large as the display lets it be, in its shape.
    check(h >= 700, "the frame fills the display's height: " + where);
    check(std::abs(cw * shapeH - ch * shapeW) <= 2 * std::max(shapeW, shapeH),
          std::to_string(shapeW) + ":" + std::to_string(shapeH) + ": " + where);
    std::exit(failures ? 1 : 0);
}

// Runs `child` in a process of its own and gives its wait status. SDL waits for the window manager
// to map a new window without end; a manager that never does (seen once on a loaded machine) ends
// the child after `seconds`, and the window gets one more try.
int windowChildStatus(const std::function<void()>& child, unsigned seconds) {
    int status = 0;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        const pid_t pid = fork();
        if (pid == 0) {
            alarm(seconds);
            child();
            std::exit(failures ? 1 : 0);
        }
        waitpid(pid, &status, 0);
        if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGALRM) break;
        std::fprintf(stderr, "NOTE: the window was not on the display after %u s (try %d)\n",
                     seconds, attempt);
    }
    return status;
}

TEST(SdlWindowWithWindowManager, AWindowTooLargeFitsTheDisplayWithItsFrame) {
    XVFB_OR_SKIP(server, display);
    const std::string name = ":" + std::to_string(display);
    const pid_t wm = fork();
    if (wm == 0) {
        setenv("DISPLAY", name.c_str(), 1);
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        execlp("openbox", "openbox", static_cast<char*>(nullptr));
        _exit(127);
    }
    bool up = false;
    for (int i = 0; i < 600 && !up; ++i) {  // a loaded machine may take a while
        up = sdltest::windowManagerOn(name);
        int status = 0;
        if (!up && waitpid(wm, &status, WNOHANG) == wm) break;  // openbox is not there
        if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (up) {
        const int tooLarge = windowChildStatus([&] { windowManagerChild(display, 3000, 3000, 9, 16); }, 60);
        EXPECT_TRUE(WIFEXITED(tooLarge) && WEXITSTATUS(tooLarge) == 0) << "wait status " << tooLarge;
        // Exactly the display's height: only the frame makes it too tall.
        const int exact = windowChildStatus([&] { windowManagerChild(display, 450, 720, 450, 720); }, 60);
        EXPECT_TRUE(WIFEXITED(exact) && WEXITSTATUS(exact) == 0) << "wait status " << exact;
    }
    kill(wm, SIGTERM);
    waitpid(wm, nullptr, 0);
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    if (!up) GTEST_SKIP() << "no openbox (scripts/install-deps installs it)";
}

// ---- sharing -----------------------------------------------------------------------------------

TEST(DesktopSharer, SavesTheCardAsAPngAndCopiesTheText) {
    const fs::path dir = scratchDir("share") / "screenshots";
    auto sharer = createDesktopSharer(dir.string());
    const ImagePtr card = assets::shareCard(0, 12, 40);
    ASSERT_EQ(card->width, 720);
    ASSERT_EQ(card->height, 720);

    // Without a window there is no clipboard, but the card is still saved.
    ShareResult alone = sharer->share({card, "I spun 12", "twirl-card"});
    EXPECT_FALSE(alone.copied);
    ASSERT_FALSE(alone.savedTo.empty()) << alone.problem;

    SdlOptions options;
    options.offscreen = true;
    options.renderer = Renderer::Software;
    std::string error;
    auto platform = SdlPlatform::create(options, error);
    ASSERT_TRUE(platform) << error;
    ShareResult r = sharer->share({card, "I spun my spinner 12 times", "twirl-card"});
    EXPECT_TRUE(r.copied);
    EXPECT_EQ(sdltest::clipboardText(), "I spun my spinner 12 times");
    ASSERT_FALSE(r.savedTo.empty()) << r.problem;
    EXPECT_NE(r.savedTo, alone.savedTo) << "a second card in the same second gets its own file";
    EXPECT_EQ(fs::path(r.savedTo).parent_path(), dir);
    EXPECT_EQ(fs::path(r.savedTo).filename().string().rfind("twirl-card-", 0), 0u);
    Image png;
    ASSERT_TRUE(sdltest::loadPng(r.savedTo, png));
    ASSERT_EQ(png.width, 720);
    ASSERT_EQ(png.height, 720);
    EXPECT_EQ(png.rgba, card->rgba) << "the file holds the card pixel for pixel";
    fs::remove_all(dir.parent_path());
}

TEST(DesktopSharer, AFolderThatCannotBeMadeSavesNothingAndSaysWhy) {
    const fs::path dir = scratchDir("share-blocked");
    std::ofstream(dir / "screenshots") << "a file where the folder would go";
    auto sharer = createDesktopSharer((dir / "screenshots").string());
    ShareResult r = sharer->share({assets::shareCard(0, 1, 1), "", "twirl-card"});
    EXPECT_TRUE(r.savedTo.empty());
    EXPECT_NE(r.problem.find("cannot create"), std::string::npos) << r.problem;
    fs::remove_all(dir);
}

// ---- sound -------------------------------------------------------------------------------------
// OpenAL Soft reads its configuration once per process, so each check runs in a child process
// (a death test re-runs this binary) with the environment set first.

struct Wav {
    int rate = 0, channels = 0;
    std::vector<float> left;  // first channel, -1..1
};

bool readWav(const fs::path& path, Wav& wav) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    auto u32 = [&](std::size_t at) {
        std::uint32_t v;
        std::memcpy(&v, &bytes[at], 4);
        return v;
    };
    auto u16 = [&](std::size_t at) {
        std::uint16_t v;
        std::memcpy(&v, &bytes[at], 2);
        return v;
    };
    if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) ||
        std::memcmp(&bytes[8], "WAVE", 4))
        return false;
    int format = 0, bits = 0;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::uint32_t size = u32(at + 4);
        const std::size_t body = at + 8;
        if (!std::memcmp(&bytes[at], "fmt ", 4)) {
            format = u16(body);
            wav.channels = u16(body + 2);
            wav.rate = int(u32(body + 4));
            bits = u16(body + 14);
            if (format == 0xFFFE) format = u16(body + 24);  // extensible: the sub-format's tag
        } else if (!std::memcmp(&bytes[at], "data", 4)) {
            const std::size_t frameBytes = std::size_t(wav.channels) * bits / 8;
            const std::size_t end = std::min(bytes.size(), body + std::size_t(size));
            for (std::size_t p = body; frameBytes && p + frameBytes <= end; p += frameBytes) {
                if (format == 3 && bits == 32) {
                    float f;
                    std::memcpy(&f, &bytes[p], 4);
                    wav.left.push_back(f);
                } else if (format == 1 && bits == 16) {
                    wav.left.push_back(std::int16_t(u16(p)) / 32768.0f);
                } else if (format == 1 && bits == 8) {
                    wav.left.push_back((std::uint8_t(bytes[p]) - 128) / 128.0f);
                } else if (format == 1 && bits == 32) {
                    wav.left.push_back(std::int32_t(u32(p)) / 2147483648.0f);
                } else {
                    return false;
                }
            }
            return wav.rate > 0;
        }
        at = body + size + (size & 1);
    }
    return false;
}

struct Tone {
    double seconds, hertz, peak;
};

// The sounding stretches of a recording, each with its length, its frequency (rising zero
// crossings over the middle of the stretch) and its peak.
std::vector<Tone> tones(const Wav& wav) {
    const int window = wav.rate / 200;  // 5 ms
    std::vector<Tone> found;
    std::size_t start = 0;
    bool on = false;
    auto close = [&](std::size_t from, std::size_t to) {
        if (to - from < std::size_t(wav.rate / 50)) return;  // under 20 ms: a click, not a tone
        const std::size_t a = from + (to - from) / 10, b = to - (to - from) / 10;
        int rising = 0;
        std::size_t first = 0, last = 0;
        float peak = 0;
        for (std::size_t i = a + 1; i < b; ++i) {
            peak = std::max(peak, std::fabs(wav.left[i]));
            if (wav.left[i - 1] < 0 && wav.left[i] >= 0) {
                if (!rising) first = i;
                last = i;
                ++rising;
            }
        }
        const double hz = rising > 1 ? (rising - 1) * double(wav.rate) / double(last - first) : 0;
        found.push_back({double(to - from) / wav.rate, hz, peak});
    };
    for (std::size_t w = 0; w + window <= wav.left.size(); w += window) {
        float peak = 0;
        for (std::size_t i = w; i < w + window; ++i) peak = std::max(peak, std::fabs(wav.left[i]));
        const bool loud = peak > 0.02f;
        if (loud && !on) start = w;
        if (!loud && on) close(start, w);
        on = loud;
    }
    if (on) close(start, wav.left.size());
    return found;
}

AudioClipPtr sine(double hertz, double seconds, int rate) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = "sine";
    clip->sampleRate = rate;
    const int n = int(seconds * rate);
    for (int i = 0; i < n; ++i)
        clip->samples.push_back(
            std::int16_t(16000 * std::sin(2 * std::numbers::pi * hertz * i / rate)));
    return clip;
}

void waitWhilePlaying(AudioBackend& audio, VoiceId id, double limit) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
    while (audio.playing(id) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void sleepSeconds(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

// Points OpenAL Soft at its WAV writer; returns the file it will write.
fs::path useWaveWriter(const fs::path& dir) {
    const fs::path wav = dir / "out.wav", conf = dir / "alsoft.conf";
    std::ofstream(conf) << "[general]\ndrivers = wave\n[wave]\nfile = " << wav.string() << "\n";
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
    return wav;
}

std::string str(double v) { return std::to_string(v); }

// In the child: tones at pitch 1, 2 and 3 (the last at half volume), then one muted, then two at
// pitch 1 under the window's master gain of 0.5 and 0; the writer's file must hold three tones at
// 1x, 2x and 3x the frequency, each as much shorter, and one more at 1x with half the peak.
void pitchChild(const fs::path& dir) {
    const fs::path wavPath = useWaveWriter(dir);
    {
        auto audio = createOpenAlAudio();
        if (!audio) {
            std::fprintf(stderr, "no OpenAL device with the WAV writer\n");
            std::exit(3);
        }
        const AudioClipPtr clip = sine(441, 0.3, 22050);
        struct Play {
            float pitch, volume;
            bool mute;
            float masterGain = 1;
        };
        for (const Play& p : {Play{1, 1, false}, Play{2, 1, false}, Play{3, 0.5f, false},
                              Play{1, 1, true}, Play{1, 1, false, 0.5f}, Play{1, 1, false, 0}}) {
            audio->setMasterGain(p.masterGain);
            const VoiceId id =
                audio->start(clip, {.volume = p.volume, .pitch = p.pitch, .mute = p.mute});
            check(audio->playing(id), "a started voice plays");
            waitWhilePlaying(*audio, id, 2);
            check(!audio->playing(id), "a voice ends with its clip");
            sleepSeconds(0.15);
        }
    }  // closing the device finishes the file
    Wav wav;
    check(readWav(wavPath, wav), "the writer's WAV file reads");
    const auto found = tones(wav);
    check(found.size() == 4,
          "four tones, the muted one and the one at master gain 0 silent: found " +
              std::to_string(found.size()));
    const double want[4] = {441, 882, 1323, 441};
    for (std::size_t i = 0; i < found.size() && i < 4; ++i) {
        std::fprintf(stderr, "tone %zu: %.3f s, %.1f Hz, peak %.3f\n", i, found[i].seconds,
                     found[i].hertz, found[i].peak);
        check(std::fabs(found[i].hertz - want[i]) < want[i] * 0.02,
              "tone " + std::to_string(i) + " at " + str(want[i]) + " Hz");
        check(std::fabs(found[i].seconds - 0.3 / (i % 3 + 1)) < 0.03,
              "tone " + std::to_string(i) + " lasts 0.3 s / pitch");
    }
    if (found.size() >= 3)
        check(std::fabs(found[2].peak / found[0].peak - 0.5) < 0.1, "half volume, half the peak");
    if (found.size() == 4)
        check(std::fabs(found[3].peak / found[0].peak - 0.5) < 0.1,
              "master gain 0.5, half the peak");
    std::fprintf(stderr, "pitch check done\n");
    std::exit(failures ? 1 : 0);
}

// In the child: looping, pausing, stopping and the cap on sources.
void voicesChild(const fs::path& dir) {
    useWaveWriter(dir);
    auto audio = createOpenAlAudio();
    if (!audio) std::exit(3);
    const AudioClipPtr shortClip = sine(441, 0.1, 22050);
    const VoiceId loop = audio->start(shortClip, {.loop = true});
    sleepSeconds(0.3);
    check(audio->playing(loop), "a loop outlasts its clip");
    audio->stop(loop);
    check(!audio->playing(loop), "a stopped voice is over");

    // An update sets what changed and keeps the rest: a loop turned faster keeps looping, and
    // one that stops looping ends with its clip.
    const VoiceId turned = audio->start(shortClip, {.loop = true});
    audio->update(turned, {.pitch = 1.5f, .loop = true});
    sleepSeconds(0.3);
    check(audio->playing(turned), "a loop given another pitch still loops");
    audio->update(turned, {.pitch = 1.5f, .loop = false});
    waitWhilePlaying(*audio, turned, 2);
    check(!audio->playing(turned), "a loop that stops looping ends with its clip");

    const VoiceId paused = audio->start(shortClip, {});
    audio->pause(paused);
    sleepSeconds(0.25);
    check(audio->playing(paused), "a paused voice has not ended");
    audio->resume(paused);
    waitWhilePlaying(*audio, paused, 2);
    check(!audio->playing(paused), "a resumed voice plays to its end");

    check(!audio->playing(audio->start(nullptr, {})), "no clip, no sound");
    check(!audio->playing(12345), "an unknown voice does not play");

    // More voices than sources: the oldest one-shots give way, loops and new ones keep playing.
    const AudioClipPtr longClip = sine(441, 5, 22050);
    const VoiceId keptLoop = audio->start(longClip, {.loop = true});
    std::vector<VoiceId> ids;
    for (int i = 0; i < 70; ++i) ids.push_back(audio->start(longClip, {.volume = 0.01f}));
    check(audio->playing(keptLoop), "the loop survives the crowd");
    check(!audio->playing(ids[0]), "the oldest one-shot was taken over");
    check(audio->playing(ids.back()), "the newest voice plays");
    int alive = 0;
    for (VoiceId id : ids) alive += audio->playing(id);
    check(alive == 63, "64 sources in all: " + std::to_string(alive) + " one-shots left");
    std::exit(failures ? 1 : 0);
}

// In the child: OpenAL has no usable driver, or ALSA has no such device (and says so loudly).
void noDeviceChild(const fs::path& dir, const char* driver) {
    const fs::path conf = dir / "alsoft.conf";
    std::ofstream(conf) << "[alsa]\ndevice = twirl-no-such-pcm\n";
    setenv("ALSOFT_DRIVERS", driver, 1);
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    unsetenv("ALSOFT_LOGLEVEL");
    Log::clear();
    // OpenAL Soft's own messages would go to stderr: catch them in a file.
    const fs::path errFile =
        fs::temp_directory_path() / ("twirl-al-err-" + std::to_string(getpid()));
    std::fflush(stderr);
    const int saved = dup(2);
    FILE* f = std::fopen(errFile.c_str(), "w");
    dup2(fileno(f), 2);
    auto audio = createOpenAlAudio();
    std::fflush(stderr);
    dup2(saved, 2);
    std::fclose(f);
    std::ifstream in(errFile);
    const std::string noise((std::istreambuf_iterator<char>(in)), {});
    fs::remove(errFile);
    check(audio == nullptr, "no device, no backend");
    const auto lines = Log::take();
    check(lines.size() == 1 && lines[0].level == LogLevel::Warning &&
              lines[0].text.find("no sound device") != std::string::npos,
          "exactly one warning line");
    // The player is told on stderr, once, whatever the log's echo; OpenAL itself says nothing.
    check(!lines.empty() && noise == "warning: " + lines[0].text + "\n",
          "only the warning reaches stderr: " + noise);
    std::exit(failures ? 1 : 0);
}

class OpenAlAudioTest : public ::testing::Test {
  protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(OpenAlAudioTest, PitchVolumeMuteAndMasterGainReachTheOutput) {
    const fs::path dir = scratchDir("pitch");
    EXPECT_EXIT(pitchChild(dir), ::testing::ExitedWithCode(0), "pitch check done");
    fs::remove_all(dir);
}

TEST_F(OpenAlAudioTest, VoicesLoopPauseStopAndShareSources) {
    const fs::path dir = scratchDir("voices");
    EXPECT_EXIT(voicesChild(dir), ::testing::ExitedWithCode(0), "");
    fs::remove_all(dir);
}

TEST_F(OpenAlAudioTest, NoDeviceMeansSilenceAndOneWarning) {
    const fs::path dir = scratchDir("nodevice");
    for (const char* driver : {"no-such-driver", "alsa"}) {
        SCOPED_TRACE(driver);
        EXPECT_EXIT(noDeviceChild(dir, driver), ::testing::ExitedWithCode(0), "");
    }
    fs::remove_all(dir);
}

TEST(SystemLinkOpenerTest, RefusesWhatIsNotAUrl) {
    auto links = createSystemLinkOpener();
    Log::clear();
    for (const char* bad :
         {"--help", "", "no scheme", "http://a b", "1http://x", ":x", "javascript"}) {
        links->open(bad);
        const auto lines = Log::take();
        ASSERT_EQ(lines.size(), 1u) << bad;
        EXPECT_EQ(lines[0].level, LogLevel::Warning) << bad;
        EXPECT_NE(lines[0].text.find("not a URL"), std::string::npos) << bad;
    }
}

}  // namespace

// ---- --timedemo ------------------------------------------------------------------------------

// Each phase of the script gets a line of its own before the summary of all frames.
TEST(Timedemo, PlaysTheScriptDrawingEveryStepAndSumsUpPerPhaseAndLast) {
    const fs::path dir = scratchDir("timedemo");
    {
        std::ofstream script(dir / "demo.twirl");
        script << "phase settle\nstart InGame\ntext gamePlayHandler.spinUsesTxt\nframes 3\n"
                  "phase run\nframes 6\nget TotalSpins\n";
    }
    for (const char* renderer : {"software", "gles2"}) {
        const std::string command = std::string(TWIRL_BINARY) + " --timedemo " +
                                    (dir / "demo.twirl").string() + " --renderer " + renderer +
                                    " 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::vector<std::string> lines;
        char buf[512];
        while (std::fgets(buf, sizeof buf, pipe)) lines.emplace_back(buf);
        const int status = pclose(pipe);
        if (std::string(renderer) == "gles2" && status != 0) {
            if (kGlRequired) ADD_FAILURE() << "--timedemo --renderer gles2 failed";
            std::fprintf(stderr, "NOT CHECKED: --timedemo with OpenGL ES 2, missing here\n");
            continue;
        }
        ASSERT_EQ(status, 0) << renderer;
        ASSERT_EQ(lines.size(), 5u) << renderer;
        EXPECT_EQ(lines[0], "gamePlayHandler.spinUsesTxt = \"3\"\n");
        EXPECT_EQ(lines[1], "TotalSpins absent\n");
        // The first step of the scene and three frames, then six.
        for (const auto& [line, want] : {std::pair{lines[2], "phase settle: 4 frames"},
                                         std::pair{lines[3], "phase run: 6 frames"}}) {
            EXPECT_EQ(line.rfind(want, 0), 0u) << line;
            EXPECT_NE(line.find(" ms/frame\n"), std::string::npos) << line;
        }
        // All ten drawn frames.
        double median = -1, p95 = -1, cpu = -1;
        char name[64] = {};
        ASSERT_EQ(std::sscanf(lines[4].c_str(),
                              "timedemo: 10 frames, median %lf ms, p95 %lf ms, cpu %lf ms/frame, "
                              "renderer %63s",
                              &median, &p95, &cpu, name),
                  4)
            << lines[4];
        EXPECT_GT(median, 0);
        EXPECT_GE(p95, median);
        EXPECT_GT(cpu, 0);
        EXPECT_EQ(std::string(name), std::string(renderer) == "gles2" ? "opengles2" : "software");
    }
    fs::remove_all(dir);
}
