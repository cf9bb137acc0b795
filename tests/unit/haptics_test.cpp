// Feeling the spin: events after a pause are single pulses, quick ones become one light buzz that
// covers them; a throw vibrates once per counted spin at first and in a few buzzes when fast, and
// not at all with SOUND off.
#include <gtest/gtest.h>

#include "ingame_fixture.h"
#include "platform/Haptics.h"
#include "spinner/spinCheck.h"

namespace {

// Names a pattern so the tests can compare strings. Anything that is neither empty, the single
// pulse nor a light buzz becomes "?", which no expectation lists, so an odd pattern fails the
// test.
std::string kindOf(const std::vector<int>& pattern) {
    if (pattern.empty()) return "-";
    if (pattern == std::vector<int>{HapticPacer::kPulseMs}) return "pulse";
    int on = 0;
    // Even entries are the times the motor is on; the odd ones between them are pauses.
    for (std::size_t i = 0; i < pattern.size(); i += 2) on += pattern[i];
    // n pulses have n - 1 pauses between them, hence 2n - 1 entries.
    return pattern.size() == 2 * HapticPacer::kBuzzPulses - 1 && on < 60 ? "buzz" : "?";
}

TEST(HapticPacer, PausedEventsPulseAndQuickOnesBuzzOnce) {
    struct Case {
        const char* what;
        std::vector<long> frames;        // the frames of the events
        std::vector<std::string> calls;  // what each one makes
    };
    // In "quick spins" the buzz starts at frame 2 and still covers frame 31, 29 frames later,
    // though 23 frames passed without an event. Frame 33 is past it and close to 31, so it buzzes
    // again.
    const Case cases[] = {
        {"slow spins", {0, 10, 30, 45}, {"pulse", "pulse", "pulse", "pulse"}},
        {"quick spins", {0, 2, 4, 6, 8, 31, 33, 35}, {"pulse", "buzz", "-", "-", "-", "-", "buzz", "-"}},
        {"a buzz runs out, spins still quick", {0, 7, 14, 21, 28, 35, 42}, {"pulse", "buzz", "-", "-", "-", "-", "buzz"}},
        {"a pause after a buzz", {0, 2, 60, 80}, {"pulse", "buzz", "pulse", "pulse"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The pacer remembers earlier events, so each case needs a fresh one.
        HapticPacer pacer;
        std::vector<std::string> calls;
        for (long f : c.frames) calls.push_back(kindOf(pacer.pulse(f)));
        EXPECT_EQ(calls, c.calls);
    }
}

class RecordingVibrator final : public Vibrator {
public:
    struct Call {
        long frame;
        std::string kind;
    };
    // The engine owns the vibrator, so the list stays with the test and must outlive every call to
    // vibrate().
    explicit RecordingVibrator(std::vector<Call>& calls) : calls_(calls) {}
    void vibrate(const std::vector<int>& pattern) override {
        calls_.push_back({Engine::current().frame(), kindOf(pattern)});
    }

private:
    std::vector<Call>& calls_;
};

class ThrowFeel : public InGameTest {};

TEST_F(ThrowFeel, CountedSpinsVibrateWhileTheSoundIsOn) {
    for (bool soundOn : {true, false}) {
        SCOPED_TRACE(soundOn ? "SOUND ON" : "SOUND OFF");
        start([&](StoreBackend& s) {
            s.set("showHelp1", std::string("true"));
            s.set("showHelp2", std::string("true"));
            s.set("skey", soundOn ? 1 : 0);
            s.set("spinner", 29);  // the fastest spinner
            s.set("s30", std::string("true"));
        });
        std::vector<RecordingVibrator::Call> calls;
        // Must follow start(), which replaces the engine.
        engine().setVibrator(std::make_unique<RecordingVibrator>(calls));
        steps(15);
        // A swipe down the right half, then the spinner at its top speed.
        engine().pointerDown(550, 900);
        steps(1);
        for (int i = 1; i <= 5; ++i) {
            engine().pointerMove(550, 900 - 100.0f * i);
            steps(1);
        }
        engine().pointerUp();
        spinCheck::Instance->offsetValue = 1;
        // Runs until the spinner rests, with a limit of 1200 frames so a spin that never ends
        // cannot hang the test.
        for (int i = 0; i < 60 * 20 && spinCheck::Instance->startedSpin; ++i) steps(1);
        const int spins = spinCheck::Instance->spinsCountValue;
        // Without enough counted spins, the empty list expected with SOUND off would prove
        // nothing.
        ASSERT_GE(spins, 15);
        if (!soundOn) {
            EXPECT_TRUE(calls.empty());
            continue;
        }
        EXPECT_LT(calls.size(), std::size_t(spins)) << "fast spins buzz instead of calling for each";
        int buzzes = 0, pulses = 0;
        for (std::size_t i = 0; i < calls.size(); ++i) {
            buzzes += calls[i].kind == "buzz";
            pulses += calls[i].kind == "pulse";
            // Whatever follows a buzz, pulse or buzz, has to wait until it has run out.
            if (i > 0 && calls[i - 1].kind == "buzz") {
                EXPECT_GE(calls[i].frame - calls[i - 1].frame, HapticPacer::kBuzzFrames) << "call " << i;
            }
        }
        EXPECT_GT(buzzes, 0) << "at top speed";
        EXPECT_GT(pulses, 2) << "as it slows down";
        // Fails if any call was recorded as "-" or "?".
        EXPECT_EQ(buzzes + pulses, int(calls.size()));
    }
}

}  // namespace
