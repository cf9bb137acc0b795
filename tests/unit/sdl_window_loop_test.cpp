// The window's loop as the desktop runs it (WindowLoop, what app/main.cpp calls), driven with the
// real game in a window on SDL's dummy video driver and SDL's own window events (minimise,
// restore, hide, show, focus), on a simulated clock: each drawn frame costs a set time, a sleep
// or a wait for events moves the clock on by what it asks for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Setup.h"
#include "platform/Engine.h"
#include "platform/Recording.h"
#include "platform/Registry.h"
#include "platform/Render.h"
#include "platform/UI.h"
#include "platform/WindowLoop.h"
#include "platform/backend/sdl/SdlPlatform.h"
#include "platform/backend/sdl/SdlTesting.h"

namespace fs = std::filesystem;

namespace {

// The SDL window's events and state, on a clock the test moves.
class SimulatedClockWindow : public WindowBackend {
public:
    explicit SimulatedClockWindow(WindowBackend& real) : real_(real) {}
    void poll(std::vector<InputEvent>& out) override {
        const std::size_t from = out.size();
        real_.poll(out);
        for (std::size_t i = from; i < out.size(); ++i) out[i].time = clock;
    }
    double now() override { return clock; }
    bool visible() override { return real_.visible(); }
    bool wasAway() override { return real_.wasAway(); }
    bool focused() override { return real_.focused(); }
    double refreshRate() override { return hz; }
    void waitEvents(double seconds) override {
        ++waits;
        clock += seconds;
    }

    double clock = 100;
    double hz = 60;
    int waits = 0;

private:
    WindowBackend& real_;
};

// Passes the sound on and keeps the last gain the window asked for.
class GainRecorder : public RecordingAudio {
public:
    using RecordingAudio::RecordingAudio;
    void setMasterGain(float g) override {
        gain = g;
        RecordingAudio::setMasterGain(g);
    }
    std::optional<float> gain;
};

// An environment variable set for the test's time and put back after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The game in a real (dummy-driver) window, in the game scene, run by the window loop.
class WindowLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("twirl-window-loop-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        Options options;
        options.dataDir = dir_.string();
        options.renderer = "software";
        options.seed = 1;
        game_ = std::make_unique<GameSetup>(options, /*headless=*/false);
        ASSERT_TRUE(game_->ok()) << game_->error();
        Engine& engine = game_->engine();
        auto recorder = std::make_unique<GainRecorder>(engine.releaseAudio());
        gains_ = recorder.get();
        engine.setAudio(std::move(recorder));
        window_ = std::make_unique<SimulatedClockWindow>(game_->platform()->window());
        loop_ = std::make_unique<WindowLoop>(
            engine, *window_,
            WindowLoop::Hooks{.draw = [this] { window_->clock += frameCost; },
                              .sleep = [this](double s) {
                                  ++sleeps;
                                  window_->clock += s;
                              }});
        ASSERT_TRUE(game_->start("InGame"));
        push(sdltest::WindowEvent::FocusGained);
    }
    void TearDown() override {
        loop_.reset();
        window_.reset();
        game_.reset();
        fs::remove_all(dir_);
    }

    void push(sdltest::WindowEvent e) { sdltest::pushWindowEvent(*game_->platform(), e); }
    // Passes of the loop, each with its rest; all of them must go on.
    void run(int passes) {
        for (int i = 0; i < passes; ++i) ASSERT_TRUE(loop_->runOnce());
    }
    // Passes until the simulated clock has moved on by `seconds`.
    void runFor(double seconds) {
        const double until = window_->clock + seconds;
        while (window_->clock < until - 1e-9) ASSERT_TRUE(loop_->runOnce());
    }
    long steps() const { return loop_->frames().stepsRun(); }
    long drawn() const { return loop_->framesDrawn(); }
    float gain() const { return gains_->gain.value_or(-1); }
    // The spinner's turn, in degrees.
    float angle() {
        GameObject* spinner = Registry::find("spinCheck.fidgets[0]");
        EXPECT_NE(spinner, nullptr);
        return spinner ? spinner->transform().eulerAngles().z : 0;
    }
    // A swipe down the spinner's right half as a finger on the window, one move a frame.
    void throwSpinner() {
        using K = InputEvent::Kind;
        const float x = 550.0f / 720;
        auto y = [](float fromTop) { return fromTop / 1280; };
        sdltest::pushFinger(*game_->platform(), K::PointerDown, x, y(380), 1);
        run(1);
        for (int i = 1; i <= 5; ++i) {
            sdltest::pushFinger(*game_->platform(), K::PointerMove, x, y(380 + 100.0f * i), 1);
            run(1);
        }
        sdltest::pushFinger(*game_->platform(), K::PointerUp, x, y(880), 1);
        run(1);
    }
    std::string speed() {
        GameObject* o = Registry::find("gamePlayHandler.speedTxt");
        EXPECT_NE(o, nullptr);
        return o ? o->getComponent<Text>()->text() : "";
    }

    double frameCost = 0.001;  // a cheap frame, presented at once (no vsync)
    int sleeps = 0;
    std::unique_ptr<SimulatedClockWindow> window_;
    std::unique_ptr<WindowLoop> loop_;
    std::unique_ptr<GameSetup> game_;
    GainRecorder* gains_ = nullptr;

private:
    fs::path dir_;
    ScopedEnv driver_{"SDL_VIDEODRIVER", "dummy"};  // a window without a display
    ScopedEnv sound_{"ALSOFT_DRIVERS", "null"};     // a sound device that plays to nowhere
};

// Degrees turned from a to b, the short way round.
float turned(float a, float b) {
    float d = std::fmod(b - a, 360.0f);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return std::fabs(d);
}

struct AwayCase {
    const char* what;
    sdltest::WindowEvent away, back;
};
void PrintTo(const AwayCase& c, std::ostream* os) { *os << c.what; }
class WindowAway : public WindowLoopTest, public ::testing::WithParamInterface<AwayCase> {};

// Away, the game neither steps nor draws and the loop waits on events; back, a coasting spinner
// goes on from where it was, one step a frame, as if no time had passed.
TEST_P(WindowAway, PausesTheGameDrawsNothingWaitsOnEventsAndResumesWithoutAJump) {
    run(30);
    throwSpinner();
    run(60);
    ASSERT_NE(speed(), "0 MPH") << "the spinner coasts";
    ASSERT_GT(gain(), 0.99f);
    const float before = angle();
    run(1);
    const float oneFrame = turned(before, angle());
    ASSERT_GT(oneFrame, 0.5f) << "the spinner turns";

    push(GetParam().away);
    const long stepsAway = steps();
    run(1);
    EXPECT_EQ(gain(), 0) << "silent at once";
    const long drawnAway = drawn();
    const float angleAway = angle();
    const int sleepsAway = sleeps;
    const int waitsAway = window_->waits;
    run(120);  // 30 s away
    EXPECT_EQ(window_->waits - waitsAway, 120) << "each pass waits on the window's events";
    EXPECT_EQ(sleeps, sleepsAway) << "and does not pace frames";
    EXPECT_NEAR(window_->clock - 100, 30, 3);
    EXPECT_EQ(drawn(), drawnAway) << "nothing is drawn";
    EXPECT_EQ(steps(), stepsAway) << "no step runs";
    EXPECT_EQ(angle(), angleAway) << "the spinner waits where it is";
    EXPECT_EQ(gain(), 0);

    push(GetParam().back);
    // The window's own wait (SDL's) returns at the event and leaves it to the next poll.
    game_->platform()->window().waitEvents(5);
    const long stepsBack = steps();
    run(1);
    EXPECT_EQ(drawn(), drawnAway + 1) << "drawn again";
    EXPECT_LE(steps() - stepsBack, 2) << "the time away is not caught up";
    EXPECT_LE(turned(angleAway, angle()), 2.5f * oneFrame) << "the spinner does not jump";
    const long stepsThen = steps();
    runFor(1.0);
    EXPECT_NEAR(double(steps() - stepsThen), 60, 2) << "60 steps a second again";
    EXPECT_NE(speed(), "0 MPH") << "still coasting: the time away took nothing off its spin";

    // Away and back between two frames, as a browser tab that gets no frames while hidden: the
    // game goes on from the last frame shown all the same.
    const float angleShown = angle();
    const long stepsShown = steps(), drawnShown = drawn();
    window_->clock += 30;
    push(GetParam().away);
    push(GetParam().back);
    run(1);
    EXPECT_EQ(steps(), stepsShown) << "the time away is not caught up";
    EXPECT_EQ(drawn(), drawnShown + 1) << "back already: drawn";
    EXPECT_EQ(angle(), angleShown);
    run(1);
    EXPECT_LE(steps() - stepsShown, 2);
    EXPECT_LE(turned(angleShown, angle()), 2.5f * oneFrame) << "the spinner does not jump";

    // Closing the window while it is away ends the run.
    push(GetParam().away);
    run(2);
    sdltest::pushQuit();
    EXPECT_FALSE(loop_->runOnce());
}

INSTANTIATE_TEST_SUITE_P(
    MinimisedOrHidden, WindowAway,
    ::testing::Values(AwayCase{"Minimised", sdltest::WindowEvent::Minimised,
                               sdltest::WindowEvent::Restored},
                      AwayCase{"Hidden", sdltest::WindowEvent::Hidden, sdltest::WindowEvent::Shown}),
    [](const auto& info) { return std::string(info.param.what); });

// Frames follow the display where presenting does not wait for it, and the game's steps stay at
// 60 a second whatever the display's rate.
TEST_F(WindowLoopTest, FramesArePacedToTheDisplaysRate) {
    struct Case {
        const char* what;
        double hz;
        double frameCost;
        double framesPerSecond;  // what the display shows (a little over, never under)
        bool sleeps;
    } cases[] = {
        {"60 Hz, no vsync", 60, 0.001, 61.2, true},
        {"144 Hz, no vsync", 144, 0.001, 146.9, true},
        {"60 Hz, vsync holds the loop", 60, 1 / 60.0, 60, false},
        {"slow frames", 60, 0.05, 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window_->hz = c.hz;
        frameCost = c.frameCost;
        runFor(0.5);  // settle
        const long d0 = drawn(), s0 = steps();
        const int sleeps0 = sleeps;
        runFor(5.0);
        EXPECT_NEAR(double(drawn() - d0) / 5.0, c.framesPerSecond, 0.5);
        EXPECT_NEAR(double(steps() - s0) / 5.0, 60, 0.5);
        EXPECT_EQ(sleeps > sleeps0, c.sleeps);
        EXPECT_EQ(window_->waits, 0) << "a shown window never waits on events";
    }
}

// Without the focus the sound fades out over 0.4 s and the game plays on; it comes back with the
// focus over the same time.
TEST_F(WindowLoopTest, LosingTheFocusFadesTheSoundOutAndBackWithTheFocus) {
    run(30);
    EXPECT_FLOAT_EQ(gain(), 1);
    struct Point {
        double at;  // seconds since the focus changed
        float gain;
    };
    const double share = 1.0 / 60 / 0.4;  // one frame's share of the fade
    for (bool focus : {false, true}) {
        SCOPED_TRACE(focus ? "focus back" : "focus lost");
        push(focus ? sdltest::WindowEvent::FocusGained : sdltest::WindowEvent::FocusLost);
        const double t0 = window_->clock;
        const long s0 = steps(), d0 = drawn();
        const Point points[] = {{0.1, 0.75f}, {0.2, 0.5f}, {0.3, 0.25f}, {0.4, 0}, {1.0, 0}};
        float last = gain();
        for (const Point& p : points) {
            runFor(t0 + p.at - window_->clock);
            const float expect = focus ? 1 - p.gain : p.gain;
            EXPECT_NEAR(gain(), expect, 1.5 * share) << p.at << " s after";
            EXPECT_TRUE(focus ? gain() >= last : gain() <= last) << "one way only";
            last = gain();
        }
        EXPECT_NEAR(double(steps() - s0), 60, 2) << "the game plays on";
        EXPECT_NEAR(double(drawn() - d0), 61, 2);
    }
}

}  // namespace
