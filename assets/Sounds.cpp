// Synthesized sound effects, the clip catalogue and its cache. The menu music is in Music.cpp.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "assets/Cache.h"
#include "assets/Internal.h"
#include "assets/Synth.h"
#include "platform/Log.h"

namespace assets {
namespace {

using namespace synth;

// Gives the zeros that addNoise and addGlide sum their layers onto.
Signal silence(float seconds) { return Signal(std::size_t(samplesFor(seconds)), 0.0f); }

// A burst of filtered noise: `length` seconds, decaying with time constant `tau`.
void addNoise(Signal& out, float start, float length, float tau, Biquad filter, float amp,
              std::uint32_t seed, float attack = 0.0005f) {
    // Each burst has its own generator built from `seed`, so no noise state carries over from one
    // layer to another.
    Noise noise(seed);
    int first = samplesFor(start), n = samplesFor(length);
    // Grows the signal when the layer runs past its end and never shortens it, so layers can be
    // added in any order and may overlap.
    if (int(out.size()) < first + n) out.resize(first + n, 0.0f);
    // A per-sample factor that brings the level down by e every `tau` seconds. With tau = 0.0012
    // and a length of 0.004, the burst ends at about 4% of `amp`.
    float decay = std::exp(-1.0f / (tau * kRate)), env = amp;
    for (int i = 0; i < n; ++i) {
        float t = float(i) / kRate;
        // The linear rise starts from zero, which avoids a jump at the first sample. An attack of
        // 0 takes the other branch, so nothing is divided by it.
        float a = t < attack ? t / attack : 1.0f;
        out[first + i] += filter.next(noise.next()) * env * a;
        env *= decay;
    }
}

// A tone whose pitch glides exponentially from `from` to `to` Hz over `glide` seconds.
void addGlide(Signal& out, float start, float from, float to, float glide, float tau, float amp,
              float length, float attack = 0.001f, std::vector<float> harmonics = {1.0f}) {
    int first = samplesFor(start), n = samplesFor(length);
    if (int(out.size()) < first + n) out.resize(first + n, 0.0f);
    // One oscillator per harmonic lives for the whole note, because the frequency passed to it
    // changes from sample to sample.
    std::vector<Osc> osc(harmonics.size());
    float decay = std::exp(-1.0f / (tau * kRate)), env = amp;
    // At least one step, so that a zero glide does not divide by zero in the exponent below.
    const int glideEnd = std::max(1, samplesFor(glide));
    // Multiplying by this glideEnd times leads from `from` to `to`, so equal times cover equal
    // musical intervals: 480 to 1700 Hz passes about 903 Hz halfway, not 1090. Both pitches must
    // be above zero.
    const float ratio = std::pow(to / from, 1.0f / float(glideEnd));
    float hz = from;
    for (int i = 0; i < n; ++i) {
        float t = float(i) / kRate;
        float a = t < attack ? t / attack : 1.0f, v = 0;
        // Weight h belongs to harmonic h + 1, so {1, 0, 0.3} is the fundamental plus the third
        // harmonic.
        for (std::size_t h = 0; h < harmonics.size(); ++h)
            if (harmonics[h] != 0) v += osc[h].next(hz * float(h + 1)) * harmonics[h];
        out[first + i] += v * env * a;
        env *= decay;
        // Once the glide is over the pitch stays at `to` for the rest of the note.
        if (i < glideEnd) hz *= ratio;
    }
}

// ---- Spinner clicks (20-60 ms) ---------------------------------------------------------------

Signal click(int kind) {
    // No length is chosen here, as addNoise and addGlide extend the signal to the end of what they
    // add.
    Signal s = silence(0.0f);
    switch (kind) {
        case 0:  // plastic tick
            // A few milliseconds of noise make the contact, and the struck partials give the
            // material its pitch. Each partial is a frequency, a level and a decay time, in the
            // order bellNote uses.
            addNoise(s, 0, 0.004f, 0.0012f, Biquad::bandPass(3200, 3), 1.0f, 11);
            addStrike(s, 0, {{2150, 0.5f, 0.005f}, {880, 0.35f, 0.004f}, {4600, 0.2f, 0.002f}},
                      0.0003f, 0.025f);
            break;
        case 1:  // metal tink
            addNoise(s, 0, 0.002f, 0.0005f, Biquad::highPass(5000), 0.6f, 12);
            addStrike(s, 0,
                      {{3150, 0.6f, 0.016f},
                       {5230, 0.4f, 0.011f},
                       {7810, 0.3f, 0.007f},
                       {9400, 0.15f, 0.004f}},
                      0.0002f, 0.05f);
            break;
        case 2:  // wooden knock
            addNoise(s, 0, 0.003f, 0.001f, Biquad::lowPass(2500), 0.7f, 13);
            addStrike(s, 0,
                      {{520, 0.8f, 0.011f},
                       {1130, 0.45f, 0.007f},
                       {1740, 0.25f, 0.004f},
                       {180, 0.5f, 0.006f}},
                      0.0004f, 0.04f);
            break;
        case 3:  // little bell
            // The overtones are not whole multiples of 1760 Hz (the second is about 4858 Hz),
            // which is what makes the tone ring like struck metal instead of a string.
            addStrike(s, 0,
                      {{1760, 0.6f, 0.028f},
                       {1760 * 2.76f, 0.35f, 0.018f},
                       {1760 * 5.4f, 0.2f, 0.01f},
                       {1760 * 8.93f, 0.08f, 0.006f}},
                      0.0005f, 0.06f);
            break;
        case 4:  // bubble pop
            // The rising pitch makes the pop. It reaches 1700 Hz after 20 ms, when the 9 ms decay
            // has already brought the level down to about 11%.
            addGlide(s, 0, 480, 1700, 0.02f, 0.009f, 0.9f, 0.03f, 0.0015f);
            break;
        case 5:  // soft felt click
            addNoise(s, 0, 0.006f, 0.0018f, Biquad::lowPass(1300), 1.0f, 15, 0.0008f);
            addStrike(s, 0, {{310, 0.5f, 0.005f}}, 0.0008f, 0.02f);
            break;
        case 6:  // glass ting
            // The two lowest partials are 28 Hz apart, so they drift into opposition after about
            // 18 ms and give the ting a slight waver.
            addStrike(s, 0,
                      {{4200, 0.5f, 0.016f},
                       {4228, 0.3f, 0.016f},
                       {6700, 0.3f, 0.01f},
                       {9900, 0.15f, 0.006f}},
                      0.0002f, 0.045f);
            break;
        case 7:  // rubber tock
            addGlide(s, 0, 270, 170, 0.02f, 0.009f, 1.0f, 0.035f, 0.0008f, {1.0f, 0.3f, 0.1f});
            break;
        case 8:  // double clack
            for (int k = 0; k < 2; ++k) {
                // The second hit comes 9 ms after the first at 70% of its level, and `18 + k`
                // gives it different noise.
                float at = k * 0.009f, amp = k ? 0.7f : 1.0f;
                addNoise(s, at, 0.004f, 0.001f, Biquad::bandPass(2500, 2.5f), amp, 18 + k);
                addStrike(s, at, {{1400, 0.4f * amp, 0.004f}}, 0.0003f, 0.02f);
            }
            // Fixes the length at 32 ms whatever the two hits reach.
            s.resize(std::size_t(samplesFor(0.032f)), 0.0f);
            break;
        case 9: {  // electric zap: a falling, buzzy square wave
            // Odd harmonics at roughly 1/n of the fundamental approximate a square wave; the zeros
            // hold the places of the even ones.
            addGlide(s, 0, 900, 420, 0.022f, 0.008f, 0.6f, 0.026f, 0.0005f,
                     {1.0f, 0.0f, 0.33f, 0.0f, 0.2f, 0.0f, 0.14f});
            addNoise(s, 0, 0.026f, 0.006f, Biquad::bandPass(3000, 1), 0.25f, 19);
            break;
        }
        case 10:  // ratchet: the pawl snapping over a tooth
            addNoise(s, 0, 0.003f, 0.0008f, Biquad::highPass(2500), 0.9f, 20);
            addStrike(s, 0, {{1450, 0.5f, 0.007f}, {3900, 0.35f, 0.004f}}, 0.0002f, 0.03f);
            addNoise(s, 0.006f, 0.002f, 0.0006f, Biquad::highPass(3500), 0.35f, 21);
            break;
        // Takes 11, the last kind that make() asks for, and also any number without a case of its
        // own.
        default:  // digital blip
            addStrike(s, 0, {{1320, 0.6f, 0.012f}, {2640, 0.25f, 0.008f}}, 0.0005f, 0.04f);
            break;
    }
    return s;
}

// ---- Interface sounds ------------------------------------------------------------------------

Signal buttonPop() {
    Signal s = silence(0.12f);
    // With a 28 ms decay the tone is down to between 1 and 2% of its level when the 0.12 s run
    // out.
    addGlide(s, 0, 900, 560, 0.04f, 0.028f, 0.8f, 0.12f, 0.001f, {1.0f, 0.2f});
    addNoise(s, 0, 0.003f, 0.0008f, Biquad::bandPass(2500, 1.5f), 0.3f, 31);
    return s;
}

// The same recipe as buttonPop, but lower, shorter and with low-passed noise, so it sounds duller.
Signal restTap() {
    Signal s = silence(0.09f);
    addGlide(s, 0, 560, 430, 0.03f, 0.022f, 0.7f, 0.09f, 0.0015f, {1.0f, 0.15f});
    addNoise(s, 0, 0.004f, 0.001f, Biquad::lowPass(1800), 0.35f, 32);
    return s;
}

Signal swipe() {
    Signal s = silence(0.36f);
    Noise noise(33);
    Biquad bp;
    int n = int(s.size());
    for (int i = 0; i < n; ++i) {
        // Here t is the fraction of the whole sound, from 0 to just under 1, not seconds.
        float t = float(i) / n;
        // The band sweeps up and back down as the air rushes past.
        float hz = 500 + 2600 * std::sin(3.14159f * std::pow(t, 0.8f));
        // The filter is rebuilt once every 32 samples rather than for each one, as the band moves
        // slowly. Its centre climbs from 500 Hz to 3100 Hz at t of about 0.42, then falls again.
        if (i % 32 == 0) {
            Biquad next = Biquad::bandPass(hz, 1.2f);
            // Carries the filter's past inputs and outputs into the new one; starting each block
            // from an empty history would put a click at every change.
            next.x1 = bp.x1, next.x2 = bp.x2, next.y1 = bp.y1, next.y2 = bp.y2;
            bp = next;
        }
        // The level is back at about zero by t = 0.95 and stays there. The constant lies just
        // below pi, which keeps the sine from going negative; pow with the exponent 1.6 would turn
        // a negative base into NaN.
        float env = std::pow(std::sin(3.14159f * std::min(1.0f, t / 0.95f)), 1.6f);
        s[i] = bp.next(noise.next()) * env;
    }
    return s;
}

Signal coinPing(float hz) {
    Signal s = silence(0.0f);
    // Overtones at whole multiples keep the ping clearly pitched, and the higher ones die sooner.
    // For 1975.5 Hz they lie at 3951 and 5926.5 Hz.
    addStrike(s, 0, {{hz, 0.6f, 0.09f}, {hz * 2, 0.25f, 0.05f}, {hz * 3, 0.12f, 0.03f}}, 0.0008f,
              0.35f);
    addNoise(s, 0, 0.002f, 0.0006f, Biquad::highPass(6000), 0.2f, 34);
    return s;
}

Signal moneyCoin() {
    Signal s = silence(0.5f);
    // The familiar two-note coin: a short B5 then a ringing E6, square-ish.
    const std::vector<float> square = {1.0f, 0.0f, 0.3f, 0.0f, 0.15f};
    // Equal start and end pitches make the glide ratio 1, so the note holds steady. With a decay
    // of one second it hardly fades in its 70 ms.
    addGlide(s, 0, 987.8f, 987.8f, 1, 1.0f, 0.5f, 0.07f, 0.001f, square);
    // Starts exactly where the first note stops, and 0.07 + 0.43 fills the half second.
    addGlide(s, 0.07f, 1318.5f, 1318.5f, 1, 0.14f, 0.55f, 0.43f, 0.001f, square);
    return s;
}

// Three events in quick succession: the clunk at 0, a brighter rattle at 30 ms and the bell at 60
// ms, whose 0.74 s run to the end of the 0.8 s signal.
Signal cashRegister() {
    Signal s = silence(0.8f);
    addNoise(s, 0, 0.05f, 0.012f, Biquad::bandPass(1800, 0.8f), 0.7f, 35);  // the drawer's clunk
    addStrike(s, 0, {{190, 0.6f, 0.02f}}, 0.001f, 0.08f);
    addNoise(s, 0.03f, 0.02f, 0.005f, Biquad::highPass(3000), 0.4f, 36);
    // The bell: a bright chord with a slight shimmer between close partials.
    addStrike(s, 0.06f,
              {{2637, 0.35f, 0.16f},
               {2645, 0.25f, 0.16f},
               {3322, 0.3f, 0.13f},
               {3951, 0.25f, 0.11f},
               {5274, 0.15f, 0.07f}},
              0.001f, 0.74f);
    return s;
}

Signal coinShower() {
    Signal s = silence(0.72f);
    const float notes[] = {88, 91, 93, 96, 95, 98, 100};  // a bright pentatonic tumble
    for (int i = 0; i < 7; ++i) {
        // Every second coin is 12 ms late, so the starts fall at 0, 87, 150 and 237 ms and so on,
        // and the tumble does not sound mechanical.
        float hz = midiHz(notes[i]), at = 0.075f * float(i) + (i % 2 ? 0.012f : 0.0f);
        addStrike(s, at, {{hz, 0.5f, 0.06f}, {hz * 2.01f, 0.2f, 0.03f}}, 0.0008f, 0.25f);
    }
    s.resize(std::size_t(samplesFor(0.72f)), 0.0f);
    return s;
}

// A mallet-and-bell note for jingles.
void bellNote(Signal& s, float at, float note, float amp, float tau) {
    // The overtones and their decay times scale with the note and `tau`. A note lasts seven decay
    // times, when it is down to about 0.1%, or until 1.6 s into the signal if that comes first, so
    // `at` must stay below 1.6.
    float hz = midiHz(note);
    addStrike(s, at,
              {{hz, amp, tau},
               {hz * 2, amp * 0.35f, tau * 0.5f},
               {hz * 3.01f, amp * 0.15f, tau * 0.3f},
               {hz * 4.2f, amp * 0.08f, tau * 0.15f}},
              0.002f, std::min(7 * tau, 1.6f - at));
}

Signal resultJingle() {
    Signal s = silence(1.5f);
    const float arp[] = {72, 76, 79, 84};
    // The four notes climb 120 ms apart; the same four then sound together at 0.5 s, each at a
    // lower level because they add up.
    for (int i = 0; i < 4; ++i) bellNote(s, 0.12f * float(i), arp[i], 0.5f, 0.18f);
    for (float n : {72.0f, 76.0f, 79.0f, 84.0f}) bellNote(s, 0.5f, n, 0.3f, 0.32f);
    addStrike(s, 0.5f, {{midiHz(48), 0.4f, 0.35f}, {midiHz(48) * 2, 0.15f, 0.2f}}, 0.004f, 0.95f);
    // The chord's bells run to 1.6 s (0.5 + 1.1), so this cuts their last 0.1 s.
    s.resize(std::size_t(samplesFor(1.5f)), 0.0f);
    return s;
}

// A brass-like note: band-limited harmonics whose brightness swells in and settles.
void brassNote(Signal& s, float at, float note, float length, float amp) {
    float hz = midiHz(note);
    int first = samplesFor(at), n = samplesFor(length);
    if (int(s.size()) < first + n) s.resize(first + n, 0.0f);
    constexpr int kHarmonics = 6;
    std::vector<Osc> osc(kHarmonics);
    // Per-sample factors for two separate decays: `settle` lowers the loudness over about 0.15 s,
    // `dim` the brightness over about 0.25 s.
    float settle = std::exp(-1.0f / (0.15f * kRate)), dim = std::exp(-1.0f / (0.25f * kRate));
    float swell = 1, fade = 1, weight[kHarmonics] = {};
    for (int i = 0; i < n; ++i, swell *= settle, fade *= dim) {
        float t = float(i) / kRate;
        if (i % 32 == 0) {  // vibrato and brightness move slowly: update them now and then
            // The pitch sways by up to 0.4%, 5.5 times a second, and reaches that depth only after
            // 0.3 s, so short notes stay nearly straight.
            float vib = 1 + 0.004f * sine(5.5f * t) * std::min(1.0f, t / 0.3f);
            // Harmonic h + 1 gets the weight bright^h / (h + 1). At the start bright is 1 and the
            // third harmonic has 0.333; as `fade` runs out bright nears 0.35 and that weight falls
            // to about 0.041.
            float bright = 0.35f + 0.65f * fade, w = 1;
            for (int h = 0; h < kHarmonics; ++h, w *= bright) {
                // Sets the step directly, so the next() calls below need no frequency. The block
                // runs at i = 0, which fills steps and weights before their first use.
                osc[h].step = Osc::stepFor(hz * vib * float(h + 1));
                weight[h] = w / float(h + 1);
            }
        }
        // A 30 ms rise, then a slow settling towards 75% of the peak.
        float env = std::min(1.0f, t / 0.03f) * (0.75f + 0.25f * swell);
        // Fades linearly over the last 120 ms; a note of 0.16 s therefore begins its release after
        // 40 ms.
        float release = std::min(1.0f, (length - t) / 0.12f);
        float v = 0;
        for (int h = 0; h < kHarmonics; ++h) v += osc[h].next() * weight[h];
        s[first + i] += v * env * release * amp;
    }
}

Signal fanfare() {
    Signal s = silence(2.0f);
    // Three short calls on one note, 10 ms of silence after the first two, lead into the long
    // chord at 0.52 s.
    brassNote(s, 0.0f, 67, 0.16f, 0.35f);
    brassNote(s, 0.17f, 67, 0.16f, 0.35f);
    brassNote(s, 0.34f, 67, 0.16f, 0.35f);
    brassNote(s, 0.52f, 72, 1.45f, 0.45f);
    brassNote(s, 0.52f, 76, 1.45f, 0.3f);
    brassNote(s, 0.52f, 79, 1.45f, 0.25f);
    // The drum-like low note lands with the chord; its second partial is a fifth above the first.
    addStrike(s, 0.52f, {{midiHz(36), 0.6f, 0.3f}, {midiHz(36) * 1.5f, 0.2f, 0.2f}}, 0.003f, 1.4f);
    addNoise(s, 0.52f, 1.4f, 0.35f, Biquad::highPass(7000), 0.12f, 41, 0.01f);  // cymbal wash
    // The remainder makes the bells go 96, 98, 100, 96, 98, starting between 1.0 and 1.32 s, over
    // the held chord.
    for (int i = 0; i < 5; ++i)
        bellNote(s, 1.0f + 0.08f * float(i), 96.0f + 2.0f * float(i % 3), 0.12f, 0.12f);
    s.resize(std::size_t(samplesFor(2.0f)), 0.0f);
    return s;
}

Signal unlockSparkle() {
    Signal s = silence(1.0f);
    const float notes[] = {84, 88, 91, 96, 100, 103, 108};
    // Starts are only 50 ms apart while each note rings far longer, so the run blurs into one
    // shimmer.
    for (int i = 0; i < 7; ++i) bellNote(s, 0.05f * float(i), notes[i], 0.3f, 0.12f);
    addNoise(s, 0.0f, 0.95f, 0.3f, Biquad::highPass(6000), 0.1f, 42, 0.05f);  // shimmer
    addGlide(s, 0.0f, 110, 220, 0.5f, 0.35f, 0.35f, 0.95f, 0.12f);            // a soft swell below
    // The last bell, at 0.3 s, would ring until 1.14 s; this trims it to the one second.
    s.resize(std::size_t(samplesFor(1.0f)), 0.0f);
    return s;
}

// ---- Catalogue ------------------------------------------------------------------------------

AudioClipPtr make(std::string_view view) {
    // Synthesizes the clip anew on each call and returns null for a name it does not know.
    // Matching is exact and case-sensitive.
    const std::string name(view);
    // Comparing whole names admits click0 to click11 only; "click12" or "click01" falls through to
    // null.
    for (int k = 0; k < 12; ++k)
        if (name == "click" + std::to_string(k)) return toClip(name, click(k), 0.0002f, 0.003f);
    if (name == "Button") return toClip(name, buttonPop());
    if (name == "RestBtn") return toClip(name, restTap());
    if (name == "Swipe") return toClip(name, swipe(), 0.01f, 0.02f);
    if (name == "CoinEffect") return toClip(name, coinShower());
    if (name == "Result") return toClip(name, resultJingle(), 0.002f, 0.05f);
    if (name == "MoneyCoinBtn") return toClip(name, moneyCoin());
    if (name == "BestScore") return toClip(name, fanfare(), 0.002f, 0.08f);
    if (name == "CoinScore1") return toClip(name, coinPing(1975.5f));
    if (name == "CoinScore2") return toClip(name, coinPing(2349.3f));
    if (name == "CoinDeduct") return toClip(name, cashRegister());
    if (name == "Unlock") return toClip(name, unlockSparkle(), 0.002f, 0.05f);
    if (name == "BG") return detail::makeMusic(name);
    return nullptr;
}

}  // namespace

// Built on the first call and shared afterwards. The list is kept by hand alongside the names in
// make(), so a new sound has to be added in both places.
const std::vector<std::string>& clipNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (int k = 0; k < 12; ++k) v.push_back("click" + std::to_string(k));
        for (const char* n :
             {"Button", "RestBtn", "Swipe", "CoinEffect", "Result", "MoneyCoinBtn", "BestScore",
              "CoinScore1", "CoinScore2", "CoinDeduct", "Unlock", "BG"})
            v.push_back(n);
        return v;
    }();
    return names;
}

AudioClipPtr generateClip(std::string_view name) { return make(name); }

AudioClipPtr clip(std::string_view name) {
    // One cache serves all callers, as it is static; the lambda below supplies the clip for a
    // name.
    static detail::SharedCache<AudioClipPtr> cache;
    return cache.get(name, [&] {
        AudioClipPtr c = make(name);
        // An unknown name is logged and gets 10 ms of zero samples under the requested name, so a
        // misspelt sound plays as silence and the lambda does not return null for it.
        if (!c) {
            Log::warning("assets: no sound named \"" + std::string(name) + "\"");
            auto quiet = std::make_shared<AudioClip>();
            quiet->name = std::string(name);
            quiet->samples.assign(std::size_t(samplesFor(0.01f)), 0);
            c = quiet;
        }
        return c;
    });
}

}  // namespace assets
