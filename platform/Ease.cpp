/*
 * Maps a progress value to an eased one. ease() clamps its input and picks the formula for the
 * curve. The families are mostly written as an "in" shape alone, and the helpers out() and inOut()
 * mirror it into the other two. Formulas that do not quite land on their end values are pinned
 * there by explicit tests.
 */
#include "platform/Ease.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kPi = 3.14159265358979f;

// Four parabolas of the same steepness. Since n equals d * d, each arc meets the next at exactly
// 1: at t = 1/d the first gives n / (d * d) = 1, and the second gives 0.25 + 0.75 = 1.
float outBounce(float t) {
    const float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}
float inElastic(float t) {
    // The sine still has a small value at the far end (about 0.0005 off), so both ends are pinned.
    if (t <= 0 || t >= 1) return t <= 0 ? 0 : 1;
    // A shift of a quarter period puts the sine at its extreme where the amplitude is 1, so the
    // curve meets its end value there.
    const float p = 0.3f, s = p / 4;
    t -= 1;
    return -(std::pow(2.0f, 10 * t) * std::sin((t - s) * (2 * kPi) / p));
}
float outElastic(float t) {
    if (t <= 0 || t >= 1) return t <= 0 ? 0 : 1;
    const float p = 0.3f, s = p / 4;
    return std::pow(2.0f, -10 * t) * std::sin((t - s) * (2 * kPi) / p) + 1;
}
// Runs the "in" shape at double speed and half height, then its mirror image. With inQuad, t =
// 0.25 gives 0.25 / 2 = 0.125 and t = 0.75 gives 1 - 0.125 = 0.875.
float inOut(float (*in)(float), float t) {
    return t < 0.5f ? in(t * 2) / 2 : 1 - in((1 - t) * 2) / 2;
}
float inQuad(float t) { return t * t; }
float inCubic(float t) { return t * t * t; }
float inQuart(float t) { return t * t * t * t; }
float inQuint(float t) { return t * t * t * t * t; }
float inSine(float t) { return 1 - std::cos(t * kPi / 2); }
float inExpo(float t) { return t <= 0 ? 0 : std::pow(2.0f, 10 * (t - 1)); }
float inCirc(float t) { return 1 - std::sqrt(std::max(0.0f, 1 - t * t)); }
// Dips below 0 before rising: the bracket is negative until t = s / (s + 1), about 0.63. At t =
// 0.5 the result is about -0.09.
float inBack(float t) {
    const float s = 1.70158f;
    return t * t * ((s + 1) * t - s);
}
float inBounce(float t) { return 1 - outBounce(1 - t); }
float out(float (*in)(float), float t) { return 1 - in(1 - t); }
}  // namespace

float ease(Ease curve, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (curve) {
        case Ease::Linear: return t;
        case Ease::InQuad: return inQuad(t);
        case Ease::OutQuad: return out(inQuad, t);
        case Ease::InOutQuad: return inOut(inQuad, t);
        case Ease::InCubic: return inCubic(t);
        case Ease::OutCubic: return out(inCubic, t);
        case Ease::InOutCubic: return inOut(inCubic, t);
        case Ease::InQuart: return inQuart(t);
        case Ease::OutQuart: return out(inQuart, t);
        case Ease::InOutQuart: return inOut(inQuart, t);
        case Ease::InQuint: return inQuint(t);
        case Ease::OutQuint: return out(inQuint, t);
        case Ease::InOutQuint: return inOut(inQuint, t);
        case Ease::InSine: return inSine(t);
        case Ease::OutSine: return out(inSine, t);
        case Ease::InOutSine: return inOut(inSine, t);
        case Ease::InExpo: return t >= 1 ? 1 : inExpo(t);
        // The power alone would end at 1 - 1/1024, hence the test for t >= 1.
        case Ease::OutExpo: return t >= 1 ? 1 : 1 - std::pow(2.0f, -10 * t);
        case Ease::InOutExpo:
            if (t <= 0 || t >= 1) return t;
            return inOut(inExpo, t);
        case Ease::InCirc: return inCirc(t);
        case Ease::OutCirc: return out(inCirc, t);
        case Ease::InOutCirc: return inOut(inCirc, t);
        case Ease::InElastic: return inElastic(t);
        case Ease::OutElastic: return outElastic(t);
        case Ease::InOutElastic:
            return t < 0.5f ? inElastic(t * 2) / 2 : 0.5f + outElastic(t * 2 - 1) / 2;
        case Ease::InBack: return inBack(t);
        case Ease::OutBack: return out(inBack, t);
        case Ease::InOutBack: return inOut(inBack, t);
        case Ease::InBounce: return inBounce(t);
        case Ease::OutBounce: return outBounce(t);
        case Ease::InOutBounce: return inOut(inBounce, t);
        // Passes 1 early: t = 0.5 already gives about 1.05.
        case Ease::Spring: {
            // Overshoots, swings back and settles at 1.
            float v = (std::sin(t * kPi * (0.2f + 2.5f * t * t * t)) * std::pow(1 - t, 2.2f) + t) *
                      (1 + 1.2f * (1 - t));
            return t >= 1 ? 1 : v;
        }
        // The first swing is the largest, about 0.59 at t = 0.075, a quarter of the period.
        case Ease::Punch: {
            if (t <= 0 || t >= 1) return 0;
            const float period = 0.3f;
            return std::pow(2.0f, -10 * t) * std::sin(t * (2 * kPi) / period);
        }
    }
    // Reached only by a value that is no enumerator; it is then treated as linear.
    return t;
}

// The table is indexed by the enumerator's value, so its order must match the enum, and a curve
// added there needs its name at the same place here.
const char* easeName(Ease curve) {
    static const char* names[] = {
        "Linear",     "InQuad",     "OutQuad",      "InOutQuad",  "InCubic",   "OutCubic",
        "InOutCubic", "InQuart",    "OutQuart",     "InOutQuart", "InQuint",   "OutQuint",
        "InOutQuint", "InSine",     "OutSine",      "InOutSine",  "InExpo",    "OutExpo",
        "InOutExpo",  "InCirc",     "OutCirc",      "InOutCirc",  "InElastic", "OutElastic",
        "InOutElastic", "InBack",   "OutBack",      "InOutBack",  "InBounce",  "OutBounce",
        "InOutBounce", "Spring",    "Punch"};
    return names[int(curve)];
}
