#pragma once
// Vibration for what the player should feel (each counted spin). A pulse for each event that
// comes after a pause; events that follow each other quickly become one light buzz that covers a
// stretch of them, so a fast spinner makes a few calls to the device, not a stream.
#include <vector>

class HapticPacer {
public:
    static constexpr int kPulseMs = 12;       // one event after a pause
    static constexpr int kSpacingFrames = 10;  // closer events than this (6 a second) buzz instead
    static constexpr int kBuzzOnMs = 5, kBuzzOffMs = 45, kBuzzPulses = 10;  // half a second
    static constexpr int kBuzzFrames = 30;

    // The pattern (milliseconds on, off, on, ...) to vibrate for an event in `frame`; empty when
    // a buzz still running covers it.
    std::vector<int> pulse(long frame);

private:
    long last_ = -1000000;      // the frame of the last event
    long buzzEnds_ = -1000000;  // the frame where the running buzz ends
};

namespace Haptics {
// One event to feel, on the running engine's vibrator (nothing where there is none).
void pulse();
}
