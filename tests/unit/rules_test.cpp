// Euler conventions, tweens and easing, number text, random ranges and store typing.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "platform/Engine.h"
#include "platform/Format.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Store.h"
#include "platform/Tween.h"

namespace {

// Compares each component with an absolute tolerance, because results that went through
// quaternions or summed frame times carry rounding errors. A failure in one component does not
// stop the others from being reported.
void expectVec(const Vec3& a, const Vec3& b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// ---- Euler angles ------------------------------------------------------------------------

TEST(Euler, APositiveTurnAboutZCarriesXTowardY) {
    // A quarter turn takes (1, 0, 0) to (cos 90, sin 90, 0) = (0, 1, 0). With the opposite sign
    // convention it would land on (0, -1, 0).
    Vec3 x = eulerToQuat({0, 0, 90}) * Vec3(1, 0, 0);
    expectVec(x, {0, 1, 0});
}

// Different angle triples can describe one rotation, so the angles that come back are checked for
// their range alone, and the rotations are compared as quaternions. An angle such as 359.5 would
// show up as -0.5 if the result were not wrapped.
TEST(Euler, DecomposedAnglesRoundTripAndLieInZeroTo360) {
    const Vec3 cases[] = {{0, 0, 0},   {0, 0, 359.5f}, {10, 20, 30},  {80, 200, 350},
                          {300, 45, 0}, {0, 270, 90},   {45, 135, 225}, {350, 10, 5}};
    for (const Vec3& e : cases) {
        Vec3 back = quatToEuler(eulerToQuat(e));
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
        }
        // Same rotation, whichever angles represent it.
        Quat a = eulerToQuat(e), b = eulerToQuat(back);
        // A quaternion and its negative are the same rotation, so the dot product of two equal
        // rotations may be 1 or -1; hence the absolute value.
        EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5f) << e.x << " " << e.y << " " << e.z;
    }
}

// Turns 200 times by -37.3 degrees, more than twenty full circles in all, to see that many small
// turns neither drift nor leave the range. The sum is -7460, which is 100 once brought into 0 to
// 360.
TEST(Euler, TurningOnlyAboutZReadsBackInZeroTo360) {
    Engine engine;
    GameObject* o = GameObject::create("spinner");
    float total = 0;
    for (int i = 0; i < 200; ++i) {
        o->transform().rotate({0, 0, -37.3f}, Space::Local);
        total -= 37.3f;
        float z = o->transform().eulerAngles().z;
        ASSERT_GE(z, 0.0f);
        ASSERT_LT(z, 360.0f);
        // fmod keeps the sign of its first argument, so a negative total needs one more circle:
        // after the first turn, -37.3 becomes 322.7.
        float expect = std::fmod(total, 360.0f);
        if (expect < 0) expect += 360;
        float diff = std::abs(z - expect);
        // Measures the shorter way round the circle. Otherwise 359.99 against 0.01 would count as
        // almost 360 degrees apart instead of 0.02.
        EXPECT_LT(std::min(diff, 360 - diff), 0.05f);
    }
}

// Quaternion products apply from right to left, so the expected value reads: first the rotation
// the object had, then 20 degrees about the world's X, then 40 about the world's Y. Swapping the
// two turns gives another rotation.
TEST(Euler, TurningInWorldSpaceTurnsAboutWorldXThenWorldY) {
    Engine engine;
    GameObject* o = GameObject::create("o");
    o->transform().setEulerAngles({0, 0, 30});
    o->transform().rotate({20, 40, 0}, Space::World);
    Quat expect = glm::angleAxis(glm::radians(40.0f), Vec3(0, 1, 0)) *
                  glm::angleAxis(glm::radians(20.0f), Vec3(1, 0, 0)) * eulerToQuat({0, 0, 30});
    EXPECT_NEAR(std::abs(glm::dot(o->transform().rotation(), expect)), 1.0f, 1e-5f);
    // In own space the turn comes after the current rotation instead.
    GameObject* p = GameObject::create("p");
    p->transform().setEulerAngles({0, 0, 30});
    p->transform().rotate({0, 0, 15}, Space::Local);
    // Both turns are about Z, so they add up: 30 + 15.
    EXPECT_NEAR(p->transform().eulerAngles().z, 45, 1e-3);
}

// ---- easing ------------------------------------------------------------------------------

TEST(Ease, EveryCurveStartsAtZeroAndEndsAtOneButPunchEndsAtRest) {
    // Walks the enum by number up to Punch, so a curve declared after Punch would not be covered.
    // Punch ends at 0 because it is a swing around the starting value, not a way to a new one.
    for (int i = 0; i <= int(Ease::Punch); ++i) {
        Ease e = Ease(i);
        EXPECT_NEAR(ease(e, 0), 0, 1e-4) << easeName(e);
        EXPECT_NEAR(ease(e, 1), e == Ease::Punch ? 0 : 1, 1e-4) << easeName(e);
    }
}

// The quadratic values follow from the formulas: 0.5 squared is 0.25, and 1 - 0.5 squared is 0.75.
// The curves that overshoot are checked by bounds, which leaves their exact constants free.
TEST(Ease, CurvesHaveTheirShape) {
    EXPECT_NEAR(ease(Ease::Linear, 0.25f), 0.25f, 1e-6);
    EXPECT_NEAR(ease(Ease::InQuad, 0.5f), 0.25f, 1e-6);
    EXPECT_NEAR(ease(Ease::OutQuad, 0.5f), 0.75f, 1e-6);
    EXPECT_NEAR(ease(Ease::InOutCubic, 0.5f), 0.5f, 1e-6);
    EXPECT_GT(ease(Ease::OutExpo, 0.3f), 0.85f);
    EXPECT_LT(ease(Ease::InBack, 0.2f), 0);  // pulls back first
    EXPECT_GT(ease(Ease::OutBack, 0.8f), 1);  // overshoots
    float maxSpring = 0;
    // Samples the whole curve in steps of 0.01 because the test does not fix where the peak lies,
    // just that there is one above the end value.
    for (float t = 0; t <= 1; t += 0.01f) maxSpring = std::max(maxSpring, ease(Ease::Spring, t));
    EXPECT_GT(maxSpring, 1.02f);  // the spring overshoots and settles
    float maxPunch = 0, minPunch = 0;
    for (float t = 0; t <= 1; t += 0.01f) {
        maxPunch = std::max(maxPunch, ease(Ease::Punch, t));
        minPunch = std::min(minPunch, ease(Ease::Punch, t));
    }
    EXPECT_GT(maxPunch, 0.5f);
    EXPECT_LT(minPunch, -0.1f);  // it swings both ways
    // The in-curve is the out-curve mirrored: in(t) = 1 - out(1 - t). At 0.5 both sides take the
    // same argument.
    EXPECT_NEAR(ease(Ease::InBounce, 0.5f), 1 - ease(Ease::OutBounce, 0.5f), 1e-6);
}

// ---- tweens ------------------------------------------------------------------------------

struct Target : Behaviour<Target> {
    // A count rather than a flag, so a callback that ran twice would be noticed as well as one
    // that never ran.
    int completed = 0;
    std::vector<float> values;
    void done() { ++completed; }
    void value(float v) { values.push_back(v); }
};

class TweenTest : public ::testing::Test {
protected:
    void steps(int n) {
        for (int i = 0; i < n; ++i) engine.step();
    }
    // Members are built in the order they are declared. The engine has to come before the object
    // made in it, and the object before the component added to it.
    Engine engine;
    GameObject* o = GameObject::create("o");
    Target& t = o->addComponent<Target>();
};

TEST_F(TweenTest, DefaultsAreOneSecondNoDelayEaseOutExpoWorldSpace) {
    TweenArgs a;
    EXPECT_EQ(a.time, 1);
    EXPECT_EQ(a.delay, 0);
    EXPECT_EQ(a.ease, Ease::OutExpo);
    EXPECT_EQ(a.loop, Loop::None);
    EXPECT_EQ(a.space, Space::World);
    // Names no time, ease or space, so the steps below observe the defaults at work and not just
    // the fields of the struct.
    tween::moveTo(*o, {.x = 100, .onComplete = call(&t, &Target::done)});
    // One step short of a second the callback has not run, although the fast start of the curve
    // has already brought x above 99. The 60th step sets the target itself, which is why the last
    // check can demand exactly 100.
    steps(59);
    EXPECT_EQ(t.completed, 0);
    EXPECT_GT(o->transform().localPosition().x, 99);
    steps(1);
    EXPECT_EQ(t.completed, 1);
    EXPECT_EQ(o->transform().localPosition().x, 100);
}

// A from-tween ends where the object stood when it was called. It jumps at once to the named
// coordinate and keeps the others, here x = 10 and z = 30, then holds there through the delay
// before it travels back.
TEST_F(TweenTest, MoveFromJumpsToTheNamedCoordinatesAtOnceAndReturnsAfterItsDelay) {
    o->transform().setLocalPosition({10, 20, 30});
    tween::moveFrom(*o, {.y = -700, .time = 0.4f, .delay = 0.5f, .ease = Ease::Linear,
                         .space = Space::Local});
    expectVec(o->transform().localPosition(), {10, -700, 30});
    steps(30);
    expectVec(o->transform().localPosition(), {10, -700, 30});
    // The 30 steps of delay are over, and 12 of the 24 moving steps are half the way: linear from
    // -700 to 20 gives -340.
    steps(12);
    expectVec(o->transform().localPosition(), {10, (-700 + 20) / 2.0f, 30});
    steps(12);
    expectVec(o->transform().localPosition(), {10, 20, 30});
    // A finished tween is removed and not merely idle, so count() tells how many are still under
    // way.
    EXPECT_EQ(tween::count(*o), 0);
}

// Z is not named in the scale tween, so it stays at 1 while x and y start from 0. The step counts
// after it are generous: the punch of 0.7 seconds takes 42 steps and gets 45, the one of 0.5 takes
// 30 and gets 34.
TEST_F(TweenTest, ScaleFromAndPunchScaleReturnToTheirStart) {
    tween::scaleFrom(*o, {.x = 0, .y = 0, .time = 0.4f, .ease = Ease::Spring});
    expectVec(o->transform().localScale(), {0, 0, 1});
    steps(24);
    expectVec(o->transform().localScale(), {1, 1, 1});
    tween::punchScale(*o, {.x = 0.2f, .y = 0.2f, .time = 0.7f, .ease = Ease::Linear});
    // Stops early in the punch, to show that the scale really moved before checking that it came
    // back.
    steps(5);
    EXPECT_NE(o->transform().localScale().x, 1);
    steps(40);
    expectVec(o->transform().localScale(), {1, 1, 1});
    tween::punchRotation(*o, {.z = 30, .time = 0.5f, .ease = Ease::Linear, .space = Space::Local});
    steps(4);
    EXPECT_GT(o->transform().localEulerAngles().z, 1);
    steps(30);
    // Quat takes w first, so this is the identity, and the absolute dot product of 1 means no
    // rotation is left over.
    EXPECT_NEAR(std::abs(glm::dot(o->transform().localRotation(), Quat(1, 0, 0, 0))), 1, 1e-5);
}

// The second tween names y alone, so x shows what became of the first one: it stays partway, below
// 100. The 120 steps are twice the first tween's length, enough for its callback to have run if it
// had been kept.
TEST_F(TweenTest, ANewMoveTweenReplacesTheRunningOne) {
    tween::moveTo(*o, {.x = 100, .onComplete = call(&t, &Target::done)});
    steps(10);
    tween::moveFrom(*o, {.y = 50, .time = 0.5f, .space = Space::Local});
    steps(120);
    EXPECT_EQ(t.completed, 0);  // the first tween ended where it was, without its callback
    EXPECT_LT(o->transform().localPosition().x, 100);
    EXPECT_NEAR(o->transform().localPosition().y, 0, 1e-4);
}

// What a test waits for before it taps: a tween that ends is settling from the call (its delay
// included) to its last frame; a looping one never counts, and stopping them ends it at once.
TEST_F(TweenTest, TheScreenIsSettlingUntilItsEndingTweensAreDone) {
    tween::moveFrom(*o, {.y = -700, .time = 0.4f, .delay = 0.5f, .space = Space::Local});
    EXPECT_TRUE(Engine::current().tweens().settling()) << "during the delay";
    // The delay takes 30 steps and the movement 24, so after 53 the tween has one step to go and
    // still counts.
    steps(30 + 23);
    EXPECT_TRUE(Engine::current().tweens().settling()) << "in its last frame";
    steps(1);
    EXPECT_FALSE(Engine::current().tweens().settling()) << "done";
    // A repeating tween has no end to wait for; if it counted, anyone waiting for the screen to
    // settle would wait forever.
    tween::scaleBy(*o, {.x = 1.1f, .time = 0.3f, .loop = Loop::PingPong});
    steps(100);
    EXPECT_FALSE(Engine::current().tweens().settling()) << "a loop";
    // No step runs between this call and the checks, so starting and stopping a tween change the
    // answer immediately, not at the next frame.
    tween::fadeTo(*o, {.alpha = 0, .time = 2});
    EXPECT_TRUE(Engine::current().tweens().settling());
    tween::stopAll(*o);
    EXPECT_FALSE(Engine::current().tweens().settling()) << "stopped";
}

// The object's other tweens (scale, punch, value) run on to their ends, whichever way the new
// move is made; only the move that was running stops, without its callback.
TEST_F(TweenTest, ANewMoveTweenReplacesOnlyARunningMove) {
    // One component for each tween, so each count tells whether that tween's own callback ran. A
    // shared counter could not say which of the four was stopped.
    struct Counter : Behaviour<Counter> {
        int completed = 0;
        void done() { ++completed; }
    };
    // The two ways to start a move go through the same checks; the name is for the trace printed
    // with a failure.
    const std::vector<std::pair<const char*, std::function<void(GameObject&)>>> newMoves = {
        {"moveTo", [](GameObject& g) { tween::moveTo(g, {.y = 40, .time = 0.5f}); }},
        {"moveFrom", [](GameObject& g) { tween::moveFrom(g, {.y = 40, .time = 0.5f}); }},
    };
    for (const auto& [name, newMove] : newMoves) {
        SCOPED_TRACE(name);
        GameObject* g = GameObject::create("g");
        auto& move = g->addComponent<Counter>();
        auto& scale = g->addComponent<Counter>();
        auto& punch = g->addComponent<Counter>();
        auto& value = g->addComponent<Counter>();
        tween::moveTo(*g, {.x = 100, .onComplete = call(&move, &Counter::done)});
        tween::scaleTo(*g, {.x = 2, .time = 1, .onComplete = call(&scale, &Counter::done)});
        tween::punchRotation(*g, {.z = 20, .time = 1, .onComplete = call(&punch, &Counter::done)});
        tween::value(*g, {.from = 0, .to = 1, .time = 1, .onComplete = call(&value, &Counter::done)});
        steps(10);
        EXPECT_EQ(tween::count(*g), 4);
        newMove(*g);
        // The total alone stays the same whether the old move was swapped for the new one or the
        // new one was refused, so the callback counts below have to tell what happened to the old
        // move.
        EXPECT_EQ(tween::count(*g), 4);  // three of the old ones and the new move
        // With the 10 steps before, this makes 70: past the 60 that the one-second tweens need,
        // and past the 30 of the new move.
        steps(60);
        EXPECT_EQ(move.completed, 0);
        EXPECT_EQ(scale.completed, 1);
        EXPECT_EQ(punch.completed, 1);
        EXPECT_EQ(value.completed, 1);
        EXPECT_NEAR(g->transform().localScale().x, 2, 1e-4);
        // The old move stopped partway and the new one names y alone, so x never arrives at 100.
        EXPECT_LT(g->transform().localPosition().x, 100);
        GameObject::destroy(g);
    }
}

TEST_F(TweenTest, ALoopingTweenWaitsItsDelayBeforeEachRepetition) {
    // A pulse of 0.5 s after every 1 s of rest: moving in frames 61-90, 151-180, ...
    o->transform().setLocalPosition({0, 0, 0});
    tween::moveFrom(*o, {.x = 100, .time = 0.5f, .delay = 1, .ease = Ease::Linear, .loop = Loop::Loop,
                         .space = Space::Local});
    std::vector<int> movingFrames;
    // Read after moveFrom has already jumped to x = 100, so that jump is not recorded as a
    // movement. The linear ease then changes x in each moving frame, and comparing neighbouring
    // frames finds them.
    float last = o->transform().localPosition().x;
    for (int f = 1; f <= 200; ++f) {
        steps(1);
        float x = o->transform().localPosition().x;
        if (x != last) movingFrames.push_back(f);
        last = x;
    }
    ASSERT_FALSE(movingFrames.empty());
    EXPECT_EQ(movingFrames.front(), 61);
    EXPECT_NE(std::find(movingFrames.begin(), movingFrames.end(), 90), movingFrames.end());
    // Frame 120 lies in the middle of the second rest. If the delay were applied just once, the
    // second pulse would fill frames 91 to 120 and this frame would be moving.
    EXPECT_EQ(std::find(movingFrames.begin(), movingFrames.end(), 120), movingFrames.end());
    EXPECT_NE(std::find(movingFrames.begin(), movingFrames.end(), 151), movingFrames.end());
}

// Both tweens report to the same counter, so its 0 at the end covers the two of them. Halfway
// through a linear second x is 50, and it must stay there, neither jumping on to 100 nor back to
// 0.
TEST_F(TweenTest, StopAllEndsTweensWhereTheyAreWithoutCallbacks) {
    tween::moveTo(*o, {.x = 100, .time = 1, .ease = Ease::Linear, .onComplete = call(&t, &Target::done)});
    tween::scaleTo(*o, {.x = 2, .time = 1, .ease = Ease::Linear, .onComplete = call(&t, &Target::done)});
    steps(30);
    tween::stopAll(*o);
    // Taken after stopAll and before more steps, so the exact comparison below catches even a
    // small later movement.
    Vec3 p = o->transform().localPosition();
    steps(60);
    EXPECT_EQ(o->transform().localPosition(), p);
    EXPECT_NEAR(p.x, 50, 1e-3);
    EXPECT_EQ(t.completed, 0);
}

TEST_F(TweenTest, ValueTweenCallsItsUpdateWithEachValueAndSkipsCallbacksOfAGoneTarget) {
    tween::value(*o, {.from = 0, .to = 0.9f, .time = 0.5f, .onUpdate = callValue(&t, &Target::value)});
    steps(30);
    // The update runs once for each of the 30 steps, with no extra call at the start or the end,
    // and the last value is the target. The sorted check holds because the default ease rises
    // without turning back.
    ASSERT_EQ(t.values.size(), 30u);
    EXPECT_FLOAT_EQ(t.values.back(), 0.9f);
    EXPECT_TRUE(std::is_sorted(t.values.begin(), t.values.end()));

    GameObject* other = GameObject::create("other");
    auto& gone = other->addComponent<Target>();
    // The callback belongs to a component of another object than the one being moved. Destroying
    // that object must drop the callback but not the tween: 0.1 seconds are 6 steps, so x still
    // reaches 5 within the 10.
    tween::moveTo(*o, {.x = 5, .time = 0.1f, .onComplete = call(&gone, &Target::done)});
    GameObject::destroy(other);
    steps(10);  // no crash, no call into the destroyed component
    EXPECT_EQ(o->transform().localPosition().x, 5);
}

TEST_F(TweenTest, FadeAndColourTweensChangeTheImage) {
    // Both tweens work on the image of the same object. The 18 and 30 steps are just their 0.3 and
    // 0.5 seconds, so the end values have to be there in the final step.
    auto& img = o->addComponent<UIImage>();
    img.setColor(Color::black());
    tween::fadeTo(*o, {.alpha = 0, .time = 0.3f});
    steps(18);
    EXPECT_EQ(img.color().a, 0);
    tween::colorTo(*o, {.color = {0.5f, 0.5f, 0.5f, 1}, .time = 0.5f, .ease = Ease::Linear});
    steps(30);
    EXPECT_FLOAT_EQ(img.color().r, 0.5f);
}

// ---- number text -------------------------------------------------------------------------

TEST(NumberText, IntegersFloatsAndBooleansReadAsTheGameShowsThem) {
    EXPECT_EQ(toText(0), "0");
    EXPECT_EQ(toText(-12), "-12");
    EXPECT_EQ(toText(1234567), "1234567");
    // Floats show at most seven significant digits, without trailing zeros. So 1.1f, which is not
    // exactly 1.1 in binary, reads as 1.1, and 1234567 is written out. 12345678 has eight digits,
    // so it is rounded and takes an exponent: 1.234568E+07.
    struct {
        float v;
        const char* text;
    } floats[] = {{1.1f, "1.1"},     {1.0f, "1"},       {127.5f, "127.5"}, {255.0f, "255"},
                  {0.0f, "0"},       {1100.0f, "1100"}, {1.5f, "1.5"},     {-0.2f, "-0.2"},
                  {1600.0f, "1600"}, {0.07f, "0.07"},   {1234567.0f, "1234567"},
                  {12345678.0f, "1.234568E+07"}};
    for (auto& f : floats) EXPECT_EQ(toText(f.v), f.text) << f.v;
    EXPECT_EQ(toText(1100.0f / 1000.0f), "1.1");
    EXPECT_EQ(toText(true), "True");
    EXPECT_EQ(toText(false), "False");
}

TEST(NumberText, TheSeparatorIsAPointWhateverTheLocale) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    // The pointer from setlocale may become invalid with the next call, so the name is copied
    // before the locale is changed.
    std::string saved = old ? old : "C";
    // German writes a decimal comma, which would show if the text depended on the locale. Where
    // that locale is not installed, the call fails and the check runs with the plain C number
    // format.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(toText(127.5f), "127.5");
    // The locale belongs to the whole process, so it has to be put back for the tests that run
    // afterwards.
    std::setlocale(LC_ALL, saved.c_str());
}

// ---- store typing ------------------------------------------------------------------------

TEST(StoreTyping, ReadsOfAnotherKindGiveTheDefaultAndAbsentIntsReadZero) {
    // A saved value is never converted to another kind: a reader asking for the wrong one gets its
    // own default, or 0 if it names none. hasKey() looks at presence alone, so it is true even for
    // a value that cannot be read as an int.
    Engine engine;
    EXPECT_EQ(Prefs::getInt("STORECOINS"), 0);
    EXPECT_FALSE(Prefs::hasKey("STORECOINS"));
    Prefs::setString("STORECOINS", "lots");
    EXPECT_TRUE(Prefs::hasKey("STORECOINS"));
    // Empties the log so that the warnings counted below come from the two int reads alone.
    Log::clear();
    EXPECT_EQ(Prefs::getInt("STORECOINS", 7), 7);
    EXPECT_EQ(Prefs::getInt("STORECOINS"), 0);
    auto lines = Log::take();  // one warning for the unusable value, not one per read
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::Warning);
    EXPECT_EQ(lines[0].text, "saved value \"STORECOINS\" is a string, not an int; using the default");
    Prefs::setFloat("VideoCoins", 1100);
    EXPECT_EQ(Prefs::getFloat("VideoCoins", 1000), 1100);
    // The float 1100 would fit an int, yet the default 3 comes back: the kind decides, not the
    // value. Likewise the int under "s2" is not turned into the text "1" further down.
    EXPECT_EQ(Prefs::getInt("VideoCoins", 3), 3);
    EXPECT_EQ(Prefs::getString("VideoCoins", "x"), "x");
    Prefs::setInt("s2", 1);
    EXPECT_EQ(Prefs::getString("s2", "false"), "false");
    Prefs::setInt("spinner", 4);
    EXPECT_EQ(Prefs::getInt("spinner", 0), 4);
}

TEST(Image, FillAmountIsHeldWithinZeroAndOne) {
    Engine engine;
    auto& img = GameObject::create("fill")->addComponent<UIImage>();
    // The first pair spells out its type so that the braces after it can convert to it. NaN
    // compares false with both limits, so holding it in range takes a choice, and the choice is an
    // empty fill.
    for (auto [in, out] : {std::pair{0.5f, 0.5f}, {-1.0f, 0.0f}, {3.0f, 1.0f},
                           {std::numeric_limits<float>::quiet_NaN(), 0.0f}}) {
        img.setFillAmount(in);
        EXPECT_EQ(img.fillAmount(), out);
    }
}

// A round picture turned in the screen's plane is drawn unturned, the same size in the same
// place; tilted out of that plane (3D mode) it keeps its true shape.
TEST(Image, ARoundPictureIsDrawnUnturnedOnlyWhenTurnedInTheScreenPlane) {
    // The rows change one thing at a time: a round picture turned flat, the same without the round
    // flag, a quarter turn, and a tilt about X that takes the picture out of the screen's plane.
    struct Case {
        Vec3 euler;
        bool round;
        bool axisAligned;
    } cases[] = {
        {{0, 0, 37}, true, true},
        {{0, 0, 37}, false, false},
        {{0, 0, 90}, true, true},
        {{40, 0, 37}, true, false},
    };
    for (const Case& c : cases) {
        Engine engine;
        GameObject* o = GameObject::create("glow");
        o->transform().setLocalPosition({100, -50, 0});
        o->transform().setEulerAngles(c.euler);
        auto& img = o->addComponent<UIImage>();
        // Width and height differ, so a change of shape can be seen. A rectangle of 200 by 100
        // turned by 37 degrees has a bounding box of about 220 by 200, which the size checks below
        // would reject.
        img.size = {200, 100};
        img.round = c.round;
        DrawList list;
        engine.buildDrawList(list);
        ASSERT_EQ(list.commands.size(), 1u);
        const auto& v = list.commands[0].vertices;
        ASSERT_EQ(v.size(), 6u);
        float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
        bool aligned = true;
        for (const DrawVertex& p : v) {
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        }
        // The outline is upright when each of the six vertices of its two triangles sits on a
        // corner of their common bounding box. This needs the final box, hence a second pass over
        // the vertices.
        for (const DrawVertex& p : v)
            aligned = aligned && (std::abs(p.x - x0) < 1e-3f || std::abs(p.x - x1) < 1e-3f) &&
                      (std::abs(p.y - y0) < 1e-3f || std::abs(p.y - y1) < 1e-3f);
        EXPECT_EQ(aligned, c.axisAligned) << c.euler.x << " " << c.euler.z << " " << c.round;
        if (c.euler.x != 0) continue;  // in perspective
        // Local coordinates start at the middle of the 720 by 1280 screen, which is (360, 640),
        // with y upward. On the screen y grows downward, so the local -50 becomes + 50.
        EXPECT_NEAR((x0 + x1) / 2, 360 + 100, 1e-2f);  // the centre stays
        EXPECT_NEAR((y0 + y1) / 2, 640 + 50, 1e-2f);
        if (c.axisAligned && c.euler.z == 37) {
            EXPECT_NEAR(x1 - x0, 200, 1e-2f);  // its own size, not its turned bounding box
            EXPECT_NEAR(y1 - y0, 100, 1e-2f);
        }
    }
}

// ---- Drawing order -------------------------------------------------------------------------

// A quad facing the viewer (or away from it), in a colour of its own.
void addQuad(Mesh& m, float z, float red, bool facing = true) {
    // Indices count from the start of the mesh, so each quad adds the number of vertices that were
    // there before it.
    const MeshIndex at = MeshIndex(m.positions.size());
    for (Vec3 p : {Vec3{-50, -50, z}, Vec3{50, -50, z}, Vec3{50, 50, z}, Vec3{-50, 50, z}}) {
        m.positions.push_back(p);
        // The red part works as a name tag: the tests read it back from the drawn vertices to tell
        // which quad came where.
        m.colors.push_back(toVertexColor({red, 0.5f, 0.5f, 1}));
    }
    // The second row lists the same triangles with two corners swapped. That reverses their
    // winding, which is what makes a face point away.
    const MeshIndex order[2][6] = {{0, 1, 2, 0, 2, 3}, {0, 2, 1, 0, 3, 2}};
    for (MeshIndex i : order[facing ? 0 : 1]) m.indices.push_back(MeshIndex(at + i));
}

TEST(Drawing, AMeshIsDrawnBackToFrontAndEqualDepthsKeepTheMeshsOrder) {
    // Enough triangles that a sort cannot get by with insertions, many of them at equal depths.
    auto mesh = std::make_shared<Mesh>();
    // Sixteen quads, with 5 occurring five times and -3 four times, so an unstable sort would have
    // many chances to mix up quads of equal depth. A larger z is nearer to the viewer.
    const float depths[] = {5, -3, 5, 0, -3, -40, 0.5f, 5, -3, 0, 5, -40, 0.5f, -3, 7, 5};
    const int count = int(std::size(depths));
    // Quad q gets the red value (q + 1) / 20, from 0.05 for the first to 0.8 for the last. The
    // quad that faces away has 0.95 and would be read back as number 18 if it were drawn.
    for (int q = 0; q < count; ++q) addQuad(*mesh, depths[q], float(q + 1) / 20);
    addQuad(*mesh, 20, 0.95f, /*facing=*/false);  // turned away: not drawn
    Engine engine;
    GameObject* o = GameObject::create("mesh");
    auto& renderer = o->addComponent<MeshRenderer>();
    renderer.mesh = mesh;
    renderer.lit = false;
    renderer.blend = BlendMode::Additive;  // no outline bands: only the mesh's own triangles
    DrawList list;
    engine.buildDrawList(list);
    ASSERT_EQ(list.commands.size(), 1u);
    std::vector<int> quads;
    // Six vertices make one quad, so looking at every sixth is enough to name it. lround evens out
    // what the red value lost when it was stored as a vertex colour.
    for (std::size_t v = 0; v < list.commands[0].vertices.size(); v += 6)
        quads.push_back(int(std::lround(list.commands[0].vertices[v].color.r * 20)) - 1);
    std::vector<int> backToFront(std::size_t(count), 0);
    for (int q = 0; q < count; ++q) backToFront[std::size_t(q)] = q;
    // Smallest z first is farthest first, and the stable sort leaves equal depths in the mesh's
    // order: the result begins 5, 11 (depth -40), then 1, 4, 8, 13 (depth -3).
    std::stable_sort(backToFront.begin(), backToFront.end(),
                     [&](int a, int b) { return depths[a] < depths[b]; });
    EXPECT_EQ(quads, backToFront);
    // Both triangles of a quad follow each other.
    for (std::size_t v = 0; v < list.commands[0].vertices.size(); ++v)
        EXPECT_EQ(list.commands[0].vertices[v].color, list.commands[0].vertices[v / 6 * 6].color);
}

// What lies below may be skipped only if the cover paints over every pixel of the screen. After
// the two rows that do hide, each row breaks one condition. Even the turned square covers
// everything, as its half side of 800 exceeds the 734 from the centre to a screen corner, but a
// turned picture is not used as a cover.
TEST(Drawing, WhatLiesUnderAnOpaquePictureOverTheWholeScreenIsNotDrawn) {
    struct Case {
        const char* what;
        Vec2 size;
        Color colour;
        bool opaquePicture;
        BlendMode blend;
        float turn;
        float fill;  // below 1: filled from the left that far
        bool hides;
    };
    const Case cases[] = {
        {"the screen exactly", {720, 1280}, Color::white(), true, BlendMode::Alpha, 0, 1, true},
        {"more than the screen", {800, 1400}, {0.2f, 0.1f, 0.3f, 1}, true, BlendMode::Alpha, 0, 1, true},
        {"see-through", {720, 1280}, {1, 1, 1, 0.95f}, true, BlendMode::Alpha, 0, 1, false},
        {"a picture with clear pixels", {720, 1280}, Color::white(), false, BlendMode::Alpha, 0, 1, false},
        {"narrower than the screen", {700, 1280}, Color::white(), true, BlendMode::Alpha, 0, 1, false},
        {"added, not painted over", {720, 1280}, Color::white(), true, BlendMode::Additive, 0, 1, false},
        {"turned", {1600, 1600}, Color::white(), true, BlendMode::Alpha, 10, 1, false},
        {"half filled", {720, 1280}, Color::white(), true, BlendMode::Alpha, 0, 0.5f, false},
    };
    auto picture = std::make_shared<Image>("page", 4, 4);
    // Every fourth byte is a pixel's alpha, so this makes all sixteen pixels solid.
    for (std::size_t i = 3; i < picture->rgba.size(); i += 4) picture->rgba[i] = 255;
    // Copied before the opaque flag is set, so the variant with one clear pixel keeps the flag's
    // initial value.
    auto clear = std::make_shared<Image>(*picture);
    clear->rgba[3] = 0;
    picture->opaque = true;
    const Color under{0.25f, 0, 0, 1}, over{0.75f, 0, 0, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine engine;
        GameObject* scene = GameObject::create("scene");
        // The picture below hangs under another root than the page, so hiding has to work across
        // separate object trees and not just among siblings.
        auto& below = GameObject::create("below", scene)->addComponent<UIImage>();
        below.setColor(under);
        GameObject* page = GameObject::create("page");
        page->transform().setLocalEulerAngles({0, 0, c.turn});
        auto& cover = page->addComponent<UIImage>();
        cover.size = c.size;
        cover.setColor(c.colour);
        cover.setSprite(c.opaquePicture ? ImagePtr(picture) : ImagePtr(clear));
        cover.blend = c.blend;
        if (c.fill < 1) {
            cover.fillMethod = FillMethod::Horizontal;
            cover.setFillAmount(c.fill);
        }
        // A child is drawn after its parent, so the button lies on top of the cover and has to
        // stay in all the cases, also when what is below goes.
        GameObject::create("button", page)->addComponent<UIImage>().setColor(over);
        DrawList list;
        engine.buildDrawList(list);
        std::vector<float> drawn;
        // The red value of each command's first vertex records what was drawn and in which order.
        // With the exact cover this gives 1, 0.75; with the see-through one 0.25, 1, 0.75.
        for (const DrawCommand& command : list.commands) drawn.push_back(command.vertices[0].color.r);
        if (c.hides)
            EXPECT_EQ(drawn, (std::vector<float>{c.colour.r, over.r}));
        else
            EXPECT_EQ(drawn, (std::vector<float>{under.r, c.colour.r, over.r}));
    }
}

TEST(Drawing, AMeshsTrianglesUnderAnOpaqueBarDrawnAfterItAreLeftOut) {
    // Four quads in a row across the screen's middle, each 100 pixels wide: on screen from x =
    // 10, 160, 310 and 460.
    auto mesh = std::make_shared<Mesh>();
    for (int q = 0; q < 4; ++q) {
        const MeshIndex at = MeshIndex(mesh->positions.size());
        // Local x starts at the screen's middle, so adding 360 gives the screen position: -350
        // becomes 10, and each further quad starts 150 later.
        const float x = -350 + 150 * float(q);
        for (Vec3 p : {Vec3{x, -50, 0}, Vec3{x + 100, -50, 0}, Vec3{x + 100, 50, 0}, Vec3{x, 50, 0}}) {
            mesh->positions.push_back(p);
            mesh->colors.push_back(toVertexColor({float(q + 1) / 10, 0.5f, 0.5f, 1}));
        }
        for (MeshIndex i : {0, 1, 2, 0, 2, 3}) mesh->indices.push_back(MeshIndex(at + i));
    }
    struct Case {
        const char* what;
        float left, right;  // the bar's ends on the screen
        bool barFirst;
        Color colour;
        std::vector<int> drawn;  // the quads, none when the mesh is not drawn at all
    };
    const Color solid{0.2f, 0.1f, 0.3f, 1};
    // A quad is left out only if the bar covers it completely with some margin. The second quad
    // ends at 260: a bar that ends at 261 does not remove it, one that ends at 262 does. The third
    // spans 310 to 410, so a bar up to 400 leaves it whole.
    const Case cases[] = {
        {"over two and part of a third", 0, 400, false, solid, {2, 3}},
        {"a pixel past the second's edge", 0, 261, false, solid, {1, 2, 3}},
        {"two pixels past it", 0, 262, false, solid, {2, 3}},
        {"over all of them", 0, 720, false, solid, {}},
        {"drawn before the mesh", 0, 720, true, solid, {0, 1, 2, 3}},
        {"see-through", 0, 720, false, {0.2f, 0.1f, 0.3f, 0.95f}, {0, 1, 2, 3}},
    };
    auto picture = std::make_shared<Image>("bar", 4, 4);
    for (std::size_t i = 3; i < picture->rgba.size(); i += 4) picture->rgba[i] = 255;
    picture->opaque = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine engine;
        // The order in which the objects are created decides the drawing order here, so the same
        // bar can be added before or after the mesh. A bar drawn first hides nothing of what comes
        // later.
        auto addBar = [&] {
            GameObject* bar = GameObject::create("bar");
            // Turns the two screen positions into a centre measured from the screen's middle: a
            // bar from 0 to 400 is centred at 200, which is -160. Its height of 200 reaches well
            // past the quads' 100.
            bar->transform().setLocalPosition({(c.left + c.right) / 2 - 360, 0, 0});
            auto& image = bar->addComponent<UIImage>();
            image.size = {c.right - c.left, 200};
            image.setColor(c.colour);
            image.setSprite(picture);
        };
        if (c.barFirst) addBar();
        auto& renderer = GameObject::create("mesh")->addComponent<MeshRenderer>();
        renderer.mesh = mesh;
        renderer.lit = false;
        renderer.blend = BlendMode::Additive;  // no outline bands: only the mesh's own triangles
        if (!c.barFirst) addBar();
        DrawList list;
        engine.buildDrawList(list);
        std::vector<int> quads;
        int meshCommands = 0;
        for (const DrawCommand& command : list.commands) {
            // The bar has a picture and the mesh has none, so a texture marks the commands to pass
            // over.
            if (command.texture) continue;
            ++meshCommands;
            for (std::size_t v = 0; v < command.vertices.size(); v += 6)
                quads.push_back(int(std::lround(command.vertices[v].color.r * 10)) - 1);
        }
        // A mesh that is covered altogether leaves no command behind, not an empty one; otherwise
        // there is a single command for whatever remains.
        EXPECT_EQ(meshCommands, c.drawn.empty() ? 0 : 1);
        EXPECT_EQ(quads, c.drawn);
    }
}

// A backend that draws meshes itself gets an opaque mesh as one command: its matrix and colour,
// and the box on the screen it can land in. What it cannot draw so stays triangles.
TEST(Drawing, AMeshGoesWholeToABackendThatDrawsMeshes) {
    // A quad 600 x 100 at the screen's middle (from x = 10 to 610 and y = 590 to 690 on the
    // screen), with a second, smaller one 100 pixels nearer the viewer in front of it.
    auto mesh = std::make_shared<Mesh>();
    for (Vec3 p : {Vec3{-350, -50, 0}, Vec3{250, -50, 0}, Vec3{250, 50, 0}, Vec3{-350, 50, 0},
                   Vec3{-10, -10, 100}, Vec3{10, -10, 100}, Vec3{10, 10, 100}, Vec3{-10, 10, 100}}) {
        mesh->positions.push_back(p);
        mesh->colors.push_back({200, 100, 50, 255});
    }
    mesh->indices = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    // One see-through vertex out of eight is enough to make the whole mesh unfit for drawing as an
    // opaque one.
    auto seeThroughCorner = std::make_shared<Mesh>(*mesh);
    seeThroughCorner->colors[2].a = 128;
    auto picture = std::make_shared<Image>("bar", 4, 4);
    for (std::size_t i = 3; i < picture->rgba.size(); i += 4) picture->rgba[i] = 255;
    picture->opaque = true;
    // The three outcomes: one command that refers to the mesh, the usual list of sorted triangles,
    // or no command at all.
    enum class Drawn { Whole, Triangles, Nothing };
    struct Case {
        const char* what;
        bool backendDrawsMeshes = true;
        MeshPtr mesh;
        float alpha = 1;
        BlendMode blend = BlendMode::Alpha;
        Vec3 at{0, 0, 0};
        bool barOver = false;  // an opaque bar over all of it, drawn after it
        Drawn drawn = Drawn::Whole;
    };
    // Moved up by 1500, the mesh ends far above the screen's top edge. Moved by 2350 towards the
    // camera, which is 2400 away, its first quad is still 50 in front of it but the nearer one is
    // 50 behind, so no box on the screen can be worked out and the mesh goes as triangles.
    const Case cases[] = {
        {"opaque", true, mesh},
        {"a backend that takes triangles", false, mesh, 1, BlendMode::Alpha, {}, false,
         Drawn::Triangles},
        {"see-through", true, mesh, 0.5f, BlendMode::Alpha, {}, false, Drawn::Triangles},
        {"a see-through corner", true, seeThroughCorner, 1, BlendMode::Alpha, {}, false,
         Drawn::Triangles},
        {"added", true, mesh, 1, BlendMode::Additive, {}, false, Drawn::Triangles},
        {"off the screen", true, mesh, 1, BlendMode::Alpha, {0, 1500, 0}, false, Drawn::Nothing},
        {"under a bar", true, mesh, 1, BlendMode::Alpha, {}, true, Drawn::Nothing},
        {"behind the camera", true, mesh, 1, BlendMode::Alpha, {0, 0, 2350}, false,
         Drawn::Triangles},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine engine;
        GameObject* object = GameObject::create("mesh");
        object->transform().setLocalPosition(c.at);
        auto& renderer = object->addComponent<MeshRenderer>();
        renderer.mesh = c.mesh;
        renderer.blend = c.blend;
        renderer.material.color = {1, 0.5f, 0.25f, c.alpha};
        if (c.barOver) {
            auto& bar = GameObject::create("bar")->addComponent<UIImage>();
            // Reaches from -40 to 760 across and from 440 to 840 down, so it covers the mesh's
            // whole box even where perspective spreads it past the quad itself.
            bar.size = {800, 400};
            bar.setSprite(picture);
        }
        DrawList list;
        // The second argument tells whether the backend can draw meshes. Without that ability the
        // same opaque mesh has to arrive as triangles.
        engine.buildDrawList(list, c.backendDrawsMeshes);
        std::vector<const DrawCommand*> meshCommands;
        for (const DrawCommand& command : list.commands)
            if (!command.texture) meshCommands.push_back(&command);
        if (c.drawn == Drawn::Nothing) {
            EXPECT_TRUE(meshCommands.empty());
            continue;
        }
        ASSERT_EQ(meshCommands.size(), 1u);
        const DrawCommand& command = *meshCommands[0];
        if (c.drawn == Drawn::Triangles) {
            EXPECT_EQ(command.kind, DrawCommand::Kind::Triangles);
            EXPECT_FALSE(command.vertices.empty());
            continue;
        }
        ASSERT_EQ(command.kind, DrawCommand::Kind::Mesh);
        EXPECT_TRUE(command.vertices.empty());
        const MeshDraw& m = command.mesh;
        EXPECT_EQ(m.mesh, c.mesh);
        // The backend receives the mesh itself and this matrix instead of transformed vertices, so
        // the matrix has to match the object's place exactly. The colour is the material's alone;
        // the vertex colours stay in the mesh.
        EXPECT_EQ(m.model, object->transform().localToWorld());
        EXPECT_EQ(m.color, (Color{1, 0.5f, 0.25f, 1}));
        EXPECT_TRUE(m.lit);
        EXPECT_EQ(m.cameraDistance, 2400);
        // The box of its bounds' corners: those 100 pixels nearer are spread by 2400 / 2300.
        const float f = 2400.0f / 2300.0f;
        // The bounds combine the width of the far quad with the depth of the near one, so the box
        // is larger than what is drawn: about -5.2 to 620.9 across and 587.8 to 692.2 down. It can
        // only be too large, never too small, and it is not cut off at the screen's edge.
        EXPECT_NEAR(m.x0, 360 - 350 * f, 1e-3f);
        EXPECT_NEAR(m.x1, 360 + 250 * f, 1e-3f);
        EXPECT_NEAR(m.y0, 640 - 50 * f, 1e-3f);
        EXPECT_NEAR(m.y1, 640 + 50 * f, 1e-3f);
    }
}

}  // namespace
