/*
 * Sums sounds as float samples and turns the finished signal into a 16-bit clip. Strikes and
 * ready-made signals are added into a Signal that can grow, with no limit on its level along the
 * way; toClip then fades the ends, scales by the peak and rounds to integers. The biquad builders
 * return a filter with zeroed history, so separate streams need separate copies.
 */
#include "assets/Synth.h"

#include <algorithm>
#include <array>
#include <memory>

namespace assets::synth {

const float* sineTable() {
    static const std::array<float, kSineTable + 1> t = [] {
        std::array<float, kSineTable + 1> v{};
        // Runs to kSineTable inclusive: the extra entry closes the cycle, so interpolating from
        // entry 4095 can read entry 4096.
        for (int i = 0; i <= kSineTable; ++i)
            v[i] = float(std::sin(2.0 * 3.14159265358979 * i / kSineTable));
        return v;
    }();
    return t.data();
}

Biquad Biquad::bandPass(float hz, float q) {
    // Dividing the coefficients by a0 here lets next() do without it; q must not be zero.
    float w = kTwoPi * hz / kRate, alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
    Biquad b;
    b.b0 = alpha / a0, b.b1 = 0, b.b2 = -alpha / a0;
    b.a1 = -2 * std::cos(w) / a0, b.a2 = (1 - alpha) / a0;
    return b;
}

Biquad Biquad::lowPass(float hz, float q) {
    float w = kTwoPi * hz / kRate, alpha = std::sin(w) / (2 * q), c = std::cos(w), a0 = 1 + alpha;
    Biquad b;
    b.b0 = (1 - c) / 2 / a0, b.b1 = (1 - c) / a0, b.b2 = (1 - c) / 2 / a0;
    b.a1 = -2 * c / a0, b.a2 = (1 - alpha) / a0;
    return b;
}

Biquad Biquad::highPass(float hz, float q) {
    float w = kTwoPi * hz / kRate, alpha = std::sin(w) / (2 * q), c = std::cos(w), a0 = 1 + alpha;
    Biquad b;
    b.b0 = (1 + c) / 2 / a0, b.b1 = -(1 + c) / a0, b.b2 = (1 + c) / 2 / a0;
    b.a1 = -2 * c / a0, b.a2 = (1 - alpha) / a0;
    return b;
}

void addStrike(Signal& out, float start, const std::vector<Partial>& partials, float attack,
               float length) {
    float longest = 0;
    for (const Partial& p : partials) longest = std::max(longest, p.tau);
    if (length < 0) length = longest * 7;  // down by about 60 dB
    int first = samplesFor(start), n = samplesFor(length);
    if (int(out.size()) < first + n) out.resize(first + n, 0.0f);
    for (const Partial& p : partials) {
        // Each partial stops once it has died away (about -60 dB).
        int np = std::min(n, samplesFor(p.tau * 7));
        // Multiplying by this once per sample leaves 1/e of the amplitude after tau seconds,
        // without an exp() in the loop.
        float decay = std::exp(-1.0f / (p.tau * kRate)), env = p.amp;
        int na = std::min(np, std::max(1, samplesFor(attack)));
        Phasor osc(p.hz);
        float* o = out.data() + first;
        for (int i = 0; i < np; ++i) {
            float a = i < na ? float(i) / float(na) : 1.0f;
            o[i] += osc.next() * env * a;
            env *= decay;
        }
    }
}

void mixInto(Signal& out, const Signal& signal, long at, float gain, bool wrap) {
    long size = long(out.size());
    if (!wrap && at + long(signal.size()) > size)
        out.resize(at + signal.size(), 0.0f), size = long(out.size());
    // % keeps the sign in C++, so the size is added back: at -3 in 10 samples gives 7. The size
    // must not be zero.
    long pos = ((at % size) + size) % size;
    const float* src = signal.data();
    long left = long(signal.size());
    while (left > 0) {
        // With size 10 and pos 8, five wrapped samples go in as two at the end and three at the
        // start.
        long run = std::min(left, size - pos);
        float* dst = out.data() + pos;
        for (long i = 0; i < run; ++i) dst[i] += src[i] * gain;
        src += run, left -= run, pos = 0;
        if (!wrap) break;
    }
}

AudioClipPtr toClip(std::string name, Signal s, float fadeIn, float fadeOut) {
    int in = std::min<int>(samplesFor(fadeIn), int(s.size())),
        out = std::min<int>(samplesFor(fadeOut), int(s.size()));
    for (int i = 0; i < in; ++i) s[i] *= float(i) / float(in);
    for (int i = 0; i < out; ++i) s[s.size() - 1 - i] *= float(i) / float(out);
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    const float target = 0.7079f * 32767.0f;  // -3 dBFS
    // The peak is taken after the fades; silence gets factor 0 instead of a division by zero.
    float k = peak > 0 ? target / peak : 0.0f;
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->sampleRate = kRate;
    clip->samples.resize(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        float v = std::clamp(s[i] * k, -32767.0f, 32767.0f);
        // The cast truncates, so half is added away from zero: -2.6 becomes -3.
        clip->samples[i] = std::int16_t(v >= 0 ? int(v + 0.5f) : int(v - 0.5f));
    }
    return clip;
}

}  // namespace assets::synth
