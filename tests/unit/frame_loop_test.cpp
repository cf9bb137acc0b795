// The frame loop of the window and the browser: which steps a tick runs, what input each step
// sees, pausing and quitting; and the same throw at any frame rate through the real game scene.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/FrameLoop.h"
#include "ingame_fixture.h"
#include "platform/Render.h"
#include "platform/UI.h"

namespace {

constexpr double kStep = 1.0 / 60.0;

// What each step saw of the pointer.
struct Seen {
    float x, y;
    bool held;
};
std::vector<Seen> seen;

struct PointerProbe : Behaviour<PointerProbe> {
    void onFrame() override {
        Vec2 p = Input::mousePosition();
        seen.push_back({p.x, p.y, Input::pointerHeld()});
    }
};

class FrameLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        seen.clear();
        GameObject::create("probe")->addComponent<PointerProbe>();
    }
    InputEvent move(float x, float y, double t) { return {InputEvent::Kind::PointerMove, x, y, t}; }
    Engine engine;
    int draws = 0;
    FrameLoop loop{engine, {.draw = [this] { ++draws; }}};
};

TEST_F(FrameLoopTest, TicksRunTheDueStepsAndDrawOnceEach) {
    // The first tick runs a step at once; later steps fall half a step before a 60 Hz display's
    // ticks, so a tick a little early or late still runs exactly one.
    struct Case {
        double now;
        long steps;  // run so far
    } cases[] = {
        {10.0, 1},
        {10.0 + kStep - 0.004, 2},
        {10.0 + 2 * kStep + 0.004, 3},
        {10.0 + 2 * kStep + 0.005, 3},  // a 144 Hz-like extra tick: drawn, no step
        {10.0 + 6 * kStep, 7},          // a slow frame catches up
        {30.0, 7 + 15},                 // a long stall catches up a quarter second, no more
        {30.0 + kStep, 7 + 16},
    };
    int ticks = 0;
    for (const Case& c : cases) {
        ASSERT_TRUE(loop.tick(c.now));
        ++ticks;
        EXPECT_EQ(loop.stepsRun(), c.steps) << "at " << c.now;
        EXPECT_EQ(engine.frame(), c.steps);
        EXPECT_EQ(draws, ticks);
    }
}

TEST_F(FrameLoopTest, ABatchPumpedAtOneTimeIsSpreadOverTheStepsItCovers) {
    // A 30 Hz host: each tick covers two steps. A steady swipe of 100 px per tick, each batch's
    // moves pumped together, must give every step the same 50 px.
    double t = 0;
    loop.feed(move(0, 500, t));
    loop.tick(t);
    for (int i = 1; i <= 6; ++i) {
        t = i / 30.0;
        loop.feed(move(100.0f * float(i) - 60, 500, t));  // an older sample of the same batch
        loop.feed(move(100.0f * float(i), 500, t));
        loop.tick(t);
    }
    ASSERT_EQ(seen.size(), 13u);
    EXPECT_FLOAT_EQ(seen[0].x, 0);
    EXPECT_FLOAT_EQ(seen[1].x, 25);  // half a step into the swipe
    for (std::size_t i = 2; i < seen.size(); ++i)
        EXPECT_NEAR(seen[i].x - seen[i - 1].x, 50, 1e-3) << "step " << i;
}

TEST_F(FrameLoopTest, PressMoveAndReleaseInOneBatchFallInSuccessiveSteps) {
    loop.tick(0);
    // A slow frame of three steps delivers a whole flick at once.
    const double t = 3.5 * kStep;
    loop.feed({InputEvent::Kind::PointerDown, 100, 100, t});
    loop.feed(move(200, 100, t));
    loop.feed(move(400, 100, t));
    loop.feed({InputEvent::Kind::PointerUp, 400, 100, t});
    loop.tick(t);
    loop.tick(t + kStep);
    ASSERT_EQ(seen.size(), 6u);
    // Steps at 0.5, 1.5, 2.5 and 3.5 steps; the two moves count as one, so the batch's three
    // events fall at 1.17, 2.33 and 3.5 steps.
    EXPECT_FALSE(seen[1].held);
    EXPECT_TRUE(seen[2].held);
    EXPECT_GT(seen[2].x, 100);  // on its way to the move
    EXPECT_LT(seen[2].x, 400);
    EXPECT_TRUE(seen[3].held);
    EXPECT_FLOAT_EQ(seen[3].x, 400);
    EXPECT_FALSE(seen[4].held);
}

TEST_F(FrameLoopTest, AReleaseWaitsForTheStepAfterItsPressAndMoves) {
    // Events that reach one step together: the step hears them all before the game reads the
    // pointer, so a release among them would hide where the held pointer went.
    const InputEvent down{InputEvent::Kind::PointerDown, 100, 100};
    const InputEvent moved{InputEvent::Kind::PointerMove, 400, 100};
    const InputEvent up{InputEvent::Kind::PointerUp, 400, 100};
    struct Pump {
        double at;  // pumped and ticked then, in steps (the steps are due at 0.5, 1.5, 2.5, ...)
        std::vector<InputEvent> events;
    };
    struct Case {
        const char* what;
        std::vector<Pump> pumps;
        float heldAt;  // a step must see the pointer held here
    } cases[] = {
        // A 144 Hz host: a whole flick within one of its frames, and no step due in it.
        {"a flick pumped at once", {{0.6, {}}, {1.0, {down, moved, up}}, {1.6, {}}, {2.6, {}}}, 400},
        // The last move pumped with the release, after the press reached a step of its own.
        {"the last move with the release", {{0.6, {down}}, {1.6, {}}, {2.0, {moved, up}}, {2.6, {}}, {3.6, {}}}, 400},
        {"a tap pumped at once", {{0.6, {}}, {1.0, {down, up}}, {1.6, {}}, {2.6, {}}}, 100},
    };
    for (const Case& c : cases) {
        seen.clear();
        FrameLoop host(engine, {});
        host.tick(0);
        for (const Pump& p : c.pumps) {
            for (InputEvent e : p.events) {
                e.time = p.at * kStep;
                host.feed(e);
            }
            host.tick(p.at * kStep);
        }
        bool heldThere = false;
        for (const Seen& s : seen) heldThere = heldThere || (s.held && s.x == c.heldAt);
        EXPECT_TRUE(heldThere) << c.what << ": no step saw the pointer held at " << c.heldAt;
        ASSERT_FALSE(seen.empty());
        EXPECT_FALSE(seen.back().held) << c.what << ": never released";
    }
}

TEST_F(FrameLoopTest, PausedLoopNeitherStepsNorDrawsAndResumesWhereItLeftOff) {
    loop.tick(1.0);
    loop.tick(1.0 + kStep);
    const long before = loop.stepsRun();
    loop.setPaused(true, 1.02);
    EXPECT_TRUE(loop.tick(1.5));
    EXPECT_TRUE(loop.tick(40.0));
    EXPECT_EQ(loop.stepsRun(), before);
    EXPECT_EQ(draws, 2);
    // A move made while hidden arrives with the first step after the return.
    loop.feed(move(300, 300, 40.5));
    loop.setPaused(false, 41.0);
    loop.tick(41.0 + 0.5 * kStep);
    EXPECT_EQ(loop.stepsRun(), before + 1);  // no catching up on the hidden time
    EXPECT_EQ(draws, 3);
    EXPECT_FLOAT_EQ(seen.back().x, 300);
}

TEST_F(FrameLoopTest, QuitStopsTheLoopEvenWhilePaused) {
    loop.tick(0);
    loop.setPaused(true, 0.01);
    loop.feed({InputEvent::Kind::Quit});
    EXPECT_TRUE(loop.quitRequested());
    EXPECT_FALSE(loop.tick(0.02));
    loop.setPaused(false, 0.03);
    EXPECT_FALSE(loop.tick(0.04));
    EXPECT_EQ(loop.stepsRun(), 1);
    EXPECT_EQ(draws, 1);
}

// ---- the same throw at any frame rate ------------------------------------------------------

// One swipe as a mouse reports it, 720 samples a second: the pointer rests on the spinner's
// right, presses, rests, sweeps 900 px down in 0.2 s, rests and lets go.
struct Sample {
    double time;
    InputEvent event;
};
std::vector<Sample> recordedSwipe() {
    std::vector<Sample> s;
    s.push_back({0.5, {InputEvent::Kind::PointerMove, 550, 1000}});
    s.push_back({1.0, {InputEvent::Kind::PointerDown, 550, 1000}});
    for (int i = 1; i <= 144; ++i)
        s.push_back({1.0 + i / 720.0, {InputEvent::Kind::PointerMove, 550, 1000 - 900 * float(i) / 144}});
    s.push_back({1.3, {InputEvent::Kind::PointerUp, 550, 100}});
    return s;
}

struct Throw {
    std::string spins;
    int topMph = 0;
};

class SameThrowTest : public InGameTest {
protected:
    // Plays the swipe as a host drawing `fps` frames a second: each tick pumps what the mouse
    // reported since the last one, stamped with the tick's time (as SDL stamps a pump). `phase`
    // (a fraction of a frame) shifts every tick after the first: where they fall against the
    // game's steps.
    Throw play(int fps, double phase = 0) {
        start();
        Throw out;
        FrameLoop loop(engine(), {.draw = [&] {
            auto* speed = named("gamePlayHandler.speedTxt")->getComponent<Text>();
            out.topMph = std::max(out.topMph, std::atoi(speed->text().c_str()));
        }});
        const auto swipe = recordedSwipe();
        std::size_t next = 0;
        for (long k = 0; k <= 14L * fps; ++k) {
            const double now = k == 0 ? 0.0 : (double(k) + phase) / fps;
            for (; next < swipe.size() && swipe[next].time <= now + 1e-9; ++next) {
                InputEvent e = swipe[next].event;
                e.time = now;
                loop.feed(e);
            }
            loop.tick(now);
        }
        EXPECT_EQ(next, swipe.size());
        EXPECT_NEAR(double(loop.stepsRun()), 14 * 60 + 1, 1);
        EXPECT_TRUE(named("ResultPage")->activeInHierarchy()) << "the spinner stopped";
        out.spins = findLabel(*named("ResultPage.currentSpinsTxt"))->text();
        return out;
    }
};

TEST_F(SameThrowTest, OneSwipeGivesTheSameSpinsAndSpeedAt30_60And144FramesASecond) {
    const Throw at60 = play(60);
    EXPECT_GT(at60.topMph, 50);
    EXPECT_NE(at60.spins, "0");
    for (int fps : {30, 144}) {
        const Throw t = play(fps);
        EXPECT_EQ(t.spins, at60.spins) << fps << " frames a second";
        EXPECT_EQ(t.topMph, at60.topMph) << fps << " frames a second";
    }
}

TEST_F(SameThrowTest, OneSwipeGivesTheSameThrowWhereverTheFramesFallAgainstTheSteps) {
    // A frame just before a step is due ends the pumped time that the next frame's first move
    // is spread over; that step then saw the swipe begin by a sliver of a pixel, which a throw
    // takes as a drag too weak to turn anything: a throw of no spin.
    const Throw at60 = play(60);
    for (int fps : {60, 144})
        for (double phase : {0.25, 0.5, 0.75, 0.99, 0.999}) {
            const Throw t = play(fps, phase);
            EXPECT_EQ(t.spins, at60.spins) << fps << " frames a second, phase " << phase;
            EXPECT_EQ(t.topMph, at60.topMph) << fps << " frames a second, phase " << phase;
        }
}

}  // namespace

namespace {

// ---- pacing and the background fade ---------------------------------------------------------

TEST(FramePacer, HoldsALoopThatPresentsAtOnceToTheDisplayAndLeavesAVsyncedLoopAlone) {
    struct Case {
        const char* what;
        double frameTime;  // how long a frame takes when nobody sleeps
        double hz;
        double expectFps;  // frames a second the paced loop reaches
    } cases[] = {
        {"no vsync, cheap frames, 60 Hz", 0.001, 60, 60 * 1.02},
        {"no vsync, cheap frames, 144 Hz", 0.001, 144, 144 * 1.02},
        {"vsync holds the loop at 60 Hz", 1 / 60.0, 60, 60},
        {"slow frames", 0.05, 60, 20},
        {"unknown rate", 0.001, 0, 60 * 1.02},
    };
    for (const Case& c : cases) {
        FramePacer pacer;
        // The loop: a frame, then the pacer's sleep, for ten seconds.
        double now = 5;
        int frames = 0;
        const double until = 15;
        while (now < until) {
            now += c.frameTime;
            ++frames;
            now += pacer.delayAfterFrame(now, c.hz);
        }
        EXPECT_NEAR(frames / 10.0, c.expectFps, c.expectFps * 0.02) << c.what;
    }
}

TEST(FocusFade, FadesOutWithoutTheFocusAndBackWithIt) {
    FocusFade fade;
    EXPECT_FLOAT_EQ(fade.update(true, 0), 1);
    EXPECT_FLOAT_EQ(fade.update(false, 0.1), 0.75f);
    EXPECT_FLOAT_EQ(fade.update(false, 0.3), 0.25f);
    EXPECT_FLOAT_EQ(fade.update(false, 5.0), 0);
    EXPECT_FLOAT_EQ(fade.update(true, 5.2), 0.5f);
    EXPECT_FLOAT_EQ(fade.update(true, 9.0), 1);
}

}  // namespace
