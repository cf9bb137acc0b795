// The spinner's per-frame step on its edges: the signs of a drag in each quarter of the screen,
// the rounding of the displayed speed, a pointer held after a drag, the damping of a release
// against the turn, the counting of turns across the wrap at 360, and the click sounds' tables.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "spinner/soundTriggerCheck.h"
#include "spinner/spinCheck.h"

namespace {

class SpinnerStep : public ::testing::Test {
protected:
    void SetUp() override {
        // A holder with one spinner whose child 0 is the colour layer and child 1 the tint.
        holder = GameObject::create("holder");
        holder->hide();  // wire first; the component loads when the holder is first shown
        fidget = GameObject::create("fidget", holder);
        auto* colour = GameObject::create("colour", fidget);
        colourImg = &colour->addComponent<UIImage>();
        colourImg->setColor({1, 0.5f, 0, 1});
        auto* tint = GameObject::create("tint", fidget);
        tintImg = &tint->addComponent<UIImage>();
        tintImg->material.drawColorProperty = "_TintColor";
        sc = &holder->addComponent<spinCheck>();
        sc->fidgets = {Ref<GameObject>(fidget)};
        sc->spinLimit = 3;
        holder->show();
        engine.step();  // first frame: selectSpinner
        Log::take();
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) engine.step();
    }
    // Puts the pointer at (x, y), down on the spinner, as the play area would.
    void press(float x, float y) {
        engine.pointerDown(x, y);
        engine.step();
        sc->playAreaMouseDown();
    }
    Engine engine;
    GameObject* holder = nullptr;
    GameObject* fidget = nullptr;
    UIImage* colourImg = nullptr;
    UIImage* tintImg = nullptr;
    spinCheck* sc = nullptr;
};

TEST_F(SpinnerStep, SelectionLogsTheColourAndStartsTheGlowHidden) {
    engine.step();
    sc->selectSpinner();
    auto lines = Log::take();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().level, LogLevel::Warning);
    EXPECT_EQ(lines.back().text, "rgb=255::::127.5:::0");
    EXPECT_FLOAT_EQ(sc->speedValue, 2000);
    EXPECT_FLOAT_EQ(colourImg->color().a, -0.2f);
}

// A drag of 10 pixels in each quarter of the screen, and on the centre lines (which count as
// the left and the lower half): clockwise around the centre pushes positive.
TEST_F(SpinnerStep, DragSignFollowsTheQuarterOfTheScreen) {
    struct Case {
        Vec2 from, to;
        float impulse;
    } cases[] = {
        {{600, 1000}, {600, 990}, 0.06f},   // right half, moving down
        {{100, 1000}, {110, 1000}, 0.06f},  // upper half, moving right
        {{100, 300}, {100, 310}, 0.06f},    // left half, moving up
        {{600, 300}, {590, 300}, 0.06f},    // lower half, moving left
        {{600, 1000}, {600, 1010}, -0.06f}, // right half, moving up
        {{360, 1000}, {360, 990}, -0.06f},  // on the vertical centre line: the left half
        {{100, 640}, {110, 640}, -0.06f},   // on the horizontal centre line: the lower half
    };
    for (const Case& c : cases) {
        sc->offset = sc->offsetValue = 0;
        press(c.from.x, c.from.y);
        engine.pointerMove(c.to.x, c.to.y);
        engine.step();
        EXPECT_NEAR(sc->offset, c.impulse, 1e-6) << c.from.x << "," << c.from.y;
        EXPECT_NEAR(sc->offsetValue, c.impulse, 1e-6);
        EXPECT_TRUE(sc->startedSpin);
        engine.pointerUp();
        engine.step();
        sc->playAreaMouseUp();
        sc->spinCount = 0;
        sc->startedSpin = false;
    }
}

// The displayed speed rounds to hundredths, halves to the even neighbour; zero ends the throw.
TEST_F(SpinnerStep, DisplayedSpeedRoundsHalvesToEvenAndZeroStops) {
    struct Case {
        float momentum, shown;
        bool stops;
    } cases[] = {
        {0.005f, 0.0f, true}, {0.006f, 0.01f, false}, {0.015f, 0.02f, false},
        {0.025f, 0.02f, false}, {-0.025f, -0.02f, false}, {1.5f, 1.5f, false},
    };
    for (const Case& c : cases) {
        // Held still after a drag of exactly this momentum: no decay, no new impulse.
        press(200, 200);
        sc->isTouchNDraged = true;
        sc->offset = sc->offsetValue = c.momentum;
        sc->startedSpin = true;
        sc->shownLevelComplete = false;
        engine.step();
        EXPECT_FLOAT_EQ(sc->spinnerSpeed, c.shown) << c.momentum;
        EXPECT_EQ(sc->shownLevelComplete, c.stops) << c.momentum;
        engine.pointerUp();
        engine.step();
        sc->playAreaMouseUp();
        sc->spinCount = 0;
    }
}

TEST_F(SpinnerStep, FastSwipeTurnsAtTopSpeedAndGlowsPastOne) {
    press(200, 200);
    sc->isTouchNDraged = true;
    sc->offset = sc->offsetValue = 1.5f;
    float before = fidget->transform().eulerAngles().z;
    engine.step();
    float after = fidget->transform().eulerAngles().z;
    // Held at 2000 degrees a second, turned clockwise (angleZ -1): 33.3 degrees this frame.
    float turned = std::fmod(before - after + 360.0f, 360.0f);
    EXPECT_NEAR(turned, 2000.0f / 60.0f, 1e-3);
    EXPECT_FLOAT_EQ(sc->spinnerSpeed, 1.5f);
    EXPECT_FLOAT_EQ(colourImg->color().a, 1.3f);
    EXPECT_NEAR(tintImg->material.getColor("_TintColor").a, 1.5f * 0.07f, 1e-6);
    EXPECT_FLOAT_EQ(tintImg->material.getColor("_TintColor").r, 1);
}

TEST_F(SpinnerStep, HeldPointerKeepsTheMomentumAndReleaseLetsItDecay) {
    press(600, 1000);
    engine.pointerMove(600, 900);  // one fast clockwise stroke: 100 px -> 0.6
    engine.step();
    EXPECT_NEAR(sc->offsetValue, 0.6f, 1e-6);
    steps(30);  // held still
    EXPECT_NEAR(sc->offsetValue, 0.6f, 1e-6);
    EXPECT_NEAR(sc->speedOfSpinner, 1200, 1e-3);
    engine.pointerUp();
    engine.step();
    sc->playAreaMouseUp();
    EXPECT_EQ(sc->spinCount, 1);
    steps(10);
    EXPECT_NEAR(sc->offsetValue, 0.6f * std::pow(0.99f, 10), 1e-5);
}

TEST_F(SpinnerStep, DragAgainstAFastTurnHoldsThenTheReleaseHalvesIt) {
    press(600, 1000);
    sc->offsetValue = 0.8f;
    engine.pointerMove(600, 1010);  // anticlockwise
    engine.step();
    EXPECT_NEAR(sc->offset, -0.06f, 1e-6);
    EXPECT_NEAR(sc->offsetValue, 0.8f, 1e-6);
    engine.pointerUp();
    engine.step();
    sc->playAreaMouseUp();
    EXPECT_NEAR(sc->offsetValue, 0.4f, 1e-6);
}

TEST_F(SpinnerStep, DragAgainstASlowTurnReplacesItAtOnce) {
    press(600, 1000);
    sc->offsetValue = 0.4f;
    engine.pointerMove(600, 1010);
    engine.step();
    EXPECT_NEAR(sc->offsetValue, -0.06f, 1e-6);
}

TEST_F(SpinnerStep, PressWithoutMovementCountsNoUseAndPressesPastTheLimitAreIgnored) {
    press(200, 200);
    engine.step();
    engine.pointerUp();
    engine.step();
    sc->playAreaMouseUp();
    EXPECT_EQ(sc->spinCount, 0);
    EXPECT_FALSE(sc->startedSpin);

    sc->spinCount = sc->spinLimit;
    sc->playAreaMouseDown();
    EXPECT_FALSE(sc->pressed);
}

// Turning at a steady step of s degrees a frame, a full turn adds 720 - 2s to the angle and so
// about two counted turns; the spins shown are half of them. Both directions count.
TEST_F(SpinnerStep, TurnsAreCountedAcrossTheWrapAtAboutTwoPerTurn) {
    struct Case {
        float step;
        int frames;
    } cases[] = {{10, 36 * 36}, {-10, 36 * 36}, {45, 8 * 40}};
    for (const Case& c : cases) {
        sc->leftSpins = 0;
        sc->rollDegree = sc->previousRollAngle = 0;
        fidget->transform().setEulerAngles({0, 0, 0});
        sc->angleZ = 0;  // the test turns the spinner itself, at an exact step
        sc->offsetValue = 1;
        for (int i = 0; i < c.frames; ++i) {
            fidget->transform().rotate({0, 0, c.step}, Space::Local);
            engine.step();
        }
        float turns = std::abs(c.step) * float(c.frames) / 360.0f;
        float expected = turns * (720 - 2 * std::abs(c.step)) / 360.0f;
        EXPECT_NEAR(sc->leftSpins, expected, 1.0f) << c.step;
        EXPECT_EQ(sc->spinsCountValue, sc->leftSpins / 2);
        EXPECT_GE(sc->rollDegree, 0);
    }
}

TEST_F(SpinnerStep, FrozenStepKeepsEverythingButThePress) {
    press(200, 200);
    sc->offsetValue = 0.5f;
    spinCheck::isOpenAnyPopUp = true;
    Vec3 before = fidget->transform().eulerAngles();
    steps(20);
    EXPECT_FALSE(sc->pressed);
    EXPECT_FLOAT_EQ(sc->offsetValue, 0.5f);
    EXPECT_EQ(fidget->transform().eulerAngles(), before);
    spinCheck::isOpenAnyPopUp = false;
    engine.step();
    EXPECT_NEAR(sc->offsetValue, 0.5f * 0.99f, 1e-6);
}

TEST(ClickSounds, ClipTableAndVolumeRule) {
    struct Slot {
        int slot, clip;
    } slots[] = {{17, 11}, {0, 10}, {29, 4}, {30, 11}, {-1, 11}, {12, 3}};
    for (auto s : slots) EXPECT_EQ(soundTriggerCheck::clipIndexForSlot(s.slot), s.clip) << s.slot;

    struct Volume {
        int clip;
        float pitch, volume;
    } volumes[] = {{0, 3, 0.1f},   {0, 0, 0.4f},  {0, 2.7f, 0.4f}, {1, 3, 0.05f}, {1, 0, 0.25f},
                   {14, 3, 0.02f}, {5, 0, 0.2f},  {5, 3, 0.2f},    {13, 3, 0.2f}, {15, 3, 0.2f},
                   {2, 3, 0.2f},   {16, 0, 0.0f}, {11, 1.5f, 0.2f}};
    for (auto v : volumes)
        EXPECT_NEAR(soundTriggerCheck::volumeFor(v.clip, v.pitch), v.volume, 1e-5)
            << v.clip << " at " << v.pitch;
}

}  // namespace
