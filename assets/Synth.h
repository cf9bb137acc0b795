#pragma once
// Small synthesis helpers for the generated sounds: a sine table, deterministic noise, simple
// filters, envelopes, and the step that turns a float signal into a clip.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/AudioClip.h"

namespace assets::synth {

constexpr int kRate = 44100;
constexpr float kTwoPi = 6.2831853f;

using Signal = std::vector<float>;

inline int samplesFor(float seconds) { return int(std::lround(seconds * kRate)); }
inline float midiHz(float note) { return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f); }

constexpr int kSineTable = 4096;  // a power of two: Osc indexes it with the phase's top bits
const float* sineTable();         // kSineTable + 1 entries, one full cycle

// sin(2 pi x) from a table with linear interpolation; x in cycles, any sign.
inline float sine(float cycles) {
    static const float* const t = sineTable();
    float x = cycles - std::floor(cycles);
    float f = x * kSineTable;
    int i = int(f);
    if (i >= kSineTable) i = kSineTable - 1;
    return t[i] + (t[i + 1] - t[i]) * (f - float(i));
}

// A sine oscillator with a 32-bit phase that wraps: at a fixed frequency (`next()`), or one that
// changes from sample to sample (`next(hz)`).
struct Osc {
    std::uint32_t phase = 0, step = 0;
    Osc() = default;
    explicit Osc(float hz) : step(stepFor(hz)) {}
    static std::uint32_t stepFor(float hz) {
        return std::uint32_t(std::int64_t(hz * (4294967296.0f / kRate)));
    }
    float next() {
        static const float* const t = sineTable();
        std::uint32_t i = phase >> 20;  // the top 12 bits index the table
        float frac = float(phase & 0xFFFFFu) * (1.0f / 1048576.0f);
        phase += step;
        return t[i] + (t[i + 1] - t[i]) * frac;
    }
    float next(float hz) {
        step = stepFor(hz);
        return next();
    }
};

// A fixed-frequency sine by rotating a unit phasor: four multiplies a sample. Its length is
// restored now and then, so rounding does not make it drift.
struct Phasor {
    float re = 1, im = 0, cr, ci;
    int count = 0;
    explicit Phasor(float hz)
        : cr(std::cos(kTwoPi * hz / kRate)), ci(std::sin(kTwoPi * hz / kRate)) {}
    float next() {
        float v = im;
        float r = re * cr - im * ci;
        im = re * ci + im * cr;
        re = r;
        if (++count == 2048) {
            count = 0;
            float k = 1.0f / std::sqrt(re * re + im * im);
            re *= k, im *= k;
        }
        return v;
    }
};

// Deterministic white noise in [-1, 1].
struct Noise {
    std::uint32_t state;
    explicit Noise(std::uint32_t seed) : state(seed ? seed : 1) {}
    float next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return float(std::int32_t(state)) * (1.0f / 2147483648.0f);
    }
};

// A biquad filter (the usual cookbook forms).
struct Biquad {
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    static Biquad bandPass(float hz, float q);
    static Biquad lowPass(float hz, float q = 0.7071f);
    static Biquad highPass(float hz, float q = 0.7071f);
    float next(float x) {
        float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
};

// A decaying partial: amplitude `amp`, decaying with time constant `tau` seconds.
struct Partial {
    float hz, amp, tau;
};

// Adds a struck tone (partials with their own decays, a short attack) at `start` seconds.
void addStrike(Signal& out, float start, const std::vector<Partial>& partials,
               float attack = 0.001f, float length = -1);

// Adds `signal` scaled by `gain` starting at sample `at`; wraps around the end when `wrap`.
void mixInto(Signal& out, const Signal& signal, long at, float gain, bool wrap = false);

// Fades the ends, scales the peak to about -3 dBFS and converts to a clip named `name`.
AudioClipPtr toClip(std::string name, Signal signal, float fadeIn = 0.001f, float fadeOut = 0.005f);

}  // namespace assets::synth
