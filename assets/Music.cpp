// The menu music: 16 bars at 120 beats a minute (32 s) in C major, a soft pad, a plucked arpeggio,
// a bass, a lead in two of the four phrases and light drums after the first phrase.
//
// Every note is rendered once per pitch and length and then mixed in where it plays; notes that
// ring past the end wrap around to the start, so the track loops without a seam.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <tuple>

#include "assets/Internal.h"
#include "assets/Synth.h"

namespace assets::detail {
namespace {

using namespace synth;

constexpr float kBeat = 0.5f;  // seconds
constexpr int kBars = 16;

enum class Voice { Pad, Bass, Pluck, Lead, Kick, Snare, Shaker };

Signal render(Voice voice, float note, float length) {
    const int n = samplesFor(length);
    Signal s(std::size_t(n), 0.0f);
    const float hz = midiHz(note);
    switch (voice) {
        case Voice::Pad: {
            Phasor a(hz), b(hz * 1.003f), c(hz * 2), d(hz * 3);
            const float rise = 1 / 0.35f, fall = 1 / 0.6f;
            float trem = 1;
            for (int i = 0; i < n; ++i) {
                float t = float(i) / kRate;
                if (i % 64 == 0) trem = 1 + 0.06f * sine(0.5f * t);
                float env = std::min({1.0f, t * rise, (length - t) * fall});
                s[i] =
                    (a.next() + 0.5f * b.next() + 0.15f * c.next() + 0.06f * d.next()) * env * trem;
            }
            break;
        }
        case Voice::Bass: {
            Phasor a(hz), b(hz * 2), c(hz * 3);
            float decay = std::exp(-1.0f / (0.3f * kRate)), fade = 1;
            for (int i = 0; i < n; ++i, fade *= decay) {
                float t = float(i) / kRate;
                float env = std::min({1.0f, t / 0.006f, (length - t) / 0.05f}) * fade;
                s[i] = (a.next() + 0.35f * b.next() + 0.1f * c.next()) * env;
            }
            break;
        }
        case Voice::Pluck:
            addStrike(s, 0,
                      {{hz, 0.6f, 0.17f},
                       {hz * 2, 0.25f, 0.07f},
                       {hz * 3, 0.1f, 0.04f},
                       {hz * 4.2f, 0.05f, 0.02f}},
                      0.002f, length);
            break;
        case Voice::Lead: {
            Osc a, b, c;
            float decay = std::exp(-1.0f / (0.2f * kRate)), fade = 1, vib;
            for (int i = 0; i < n; ++i, fade *= decay) {
                float t = float(i) / kRate;
                if (i % 32 == 0) {  // the vibrato moves slowly; retune now and then
                    vib = 1 + 0.004f * sine(5 * t) * std::min(1.0f, t / 0.25f);
                    a.step = Osc::stepFor(hz * vib), b.step = Osc::stepFor(hz * 2 * vib);
                    c.step = Osc::stepFor(hz * 3 * vib);
                }
                float env =
                    std::min({1.0f, t / 0.03f, (length - t) / 0.12f}) * (0.7f + 0.3f * fade);
                s[i] = (a.next() + 0.25f * b.next() + 0.08f * c.next()) * env;
            }
            break;
        }
        case Voice::Kick: {
            Osc a;
            for (int i = 0; i < n; ++i) {
                float t = float(i) / kRate;
                s[i] = a.next(48 + 70 * std::exp(-t / 0.03f)) * std::exp(-t / 0.09f) *
                       std::min(1.0f, t / 0.002f);
            }
            break;
        }
        case Voice::Snare: {
            Noise noise(7);
            Biquad bp = Biquad::bandPass(1800, 0.9f);
            Osc body;
            for (int i = 0; i < n; ++i) {
                float t = float(i) / kRate;
                s[i] = (bp.next(noise.next()) * std::exp(-t / 0.05f) +
                        0.4f * body.next(190) * std::exp(-t / 0.03f)) *
                       std::min(1.0f, t / 0.001f);
            }
            break;
        }
        case Voice::Shaker: {
            Noise noise(9);
            Biquad hp = Biquad::highPass(6000);
            for (int i = 0; i < n; ++i) {
                float t = float(i) / kRate;
                s[i] = hp.next(noise.next()) * std::min(1.0f, t / 0.003f) * std::exp(-t / 0.018f);
            }
            break;
        }
    }
    return s;
}

struct Track {
    Signal mix = Signal(std::size_t(samplesFor(kBars * 4 * kBeat)), 0.0f);
    std::map<std::tuple<int, float, float>, Signal> rendered;

    void play(Voice voice, float note, float beat, float beats, float gain) {
        float length = beats * kBeat;
        auto key = std::make_tuple(int(voice), note, length);
        auto it = rendered.find(key);
        if (it == rendered.end()) it = rendered.emplace(key, render(voice, note, length)).first;
        mixInto(mix, it->second, samplesFor(beat * kBeat), gain, true);
    }
};

struct Chord {
    int root;                // bass note
    std::array<int, 3> pad;  // close voicing around middle C
    std::array<int, 4> arp;  // the arpeggio's tones, an octave up
};

}  // namespace

AudioClipPtr makeMusic(std::string name) {
    const Chord C{36, {60, 64, 67}, {72, 76, 79, 84}};
    const Chord G{43, {55, 59, 62}, {67, 71, 74, 79}};
    const Chord Am{45, {57, 60, 64}, {69, 72, 76, 81}};
    const Chord F{41, {53, 57, 60}, {65, 69, 72, 77}};
    // The last bar sits on G, leading back to the first bar's C.
    const Chord* bars[kBars] = {&C, &G, &Am, &F, &C, &G, &F, &G, &Am, &F, &C, &G, &F, &G, &C, &G};
    Track track;
    for (int bar = 0; bar < kBars; ++bar) {
        const Chord& ch = *bars[bar];
        const float b0 = float(bar * 4);
        for (int note : ch.pad) track.play(Voice::Pad, float(note), b0, 4.6f, 0.16f);
        track.play(Voice::Bass, float(ch.root), b0, 1.8f, 0.5f);
        track.play(Voice::Bass, float(ch.root), b0 + 2, 1.4f, 0.45f);
        track.play(Voice::Bass, float(ch.root + 7), b0 + 3.5f, 0.5f, 0.35f);
        static const int pattern[8] = {0, 1, 2, 3, 2, 1, 2, 1};
        for (int e = 0; e < 8; ++e)
            track.play(Voice::Pluck, float(ch.arp[pattern[e]]), b0 + 0.5f * e, 0.9f,
                       e % 2 ? 0.16f : 0.22f);
        if (bar >= 4) {  // drums join after the first phrase
            track.play(Voice::Kick, 0, b0, 0.5f, 0.55f);
            track.play(Voice::Kick, 0, b0 + 2, 0.5f, 0.5f);
            track.play(Voice::Snare, 0, b0 + 1, 0.3f, 0.14f);
            track.play(Voice::Snare, 0, b0 + 3, 0.3f, 0.14f);
            for (int e = 0; e < 8; ++e)
                track.play(Voice::Shaker, 0, b0 + 0.5f * e, 0.12f, e % 2 ? 0.09f : 0.05f);
        }
    }
    // The lead: (note, beat within its phrase, beats); played in bars 5-8 and 13-16, with a soft
    // echo three eighths later.
    struct Note {
        float note, beat, beats;
    };
    const Note phraseA[] = {{64, 0, 1},  {67, 1, 1},  {72, 2, 1.5f}, {71, 3.5f, 0.5f}, {71, 4, 1},
                            {67, 5, 1},  {62, 6, 2},  {69, 8, 1},    {72, 9, 1},       {69, 10, 1},
                            {67, 11, 1}, {62, 12, 1}, {67, 13, 1},   {71, 14, 2}};
    const Note phraseB[] = {{72, 0, 1},  {69, 1, 1},  {65, 2, 2},    {67, 4, 1},
                            {71, 5, 1},  {74, 6, 2},  {76, 8, 1.5f}, {74, 9.5f, 0.5f},
                            {72, 10, 2}, {71, 12, 1}, {69, 13, 1},   {67, 14, 2}};
    for (const Note& n : phraseA) {
        track.play(Voice::Lead, n.note, 16 + n.beat, n.beats, 0.3f);
        track.play(Voice::Lead, n.note, 16 + n.beat + 0.75f, n.beats, 0.1f);
    }
    for (const Note& n : phraseB) {
        track.play(Voice::Lead, n.note, 48 + n.beat, n.beats, 0.3f);
        track.play(Voice::Lead, n.note, 48 + n.beat + 0.75f, n.beats, 0.1f);
    }
    // A loop needs no fades: its ends meet.
    return toClip(std::move(name), std::move(track.mix), 0, 0);
}

}  // namespace assets::detail
