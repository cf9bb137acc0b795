#pragma once
// Easing curves: linear, the Penner families (in, out, in-out), a spring that overshoots and
// settles, and a punch (a damped oscillation that starts and ends at rest).
enum class Ease {
    Linear,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InSine, OutSine, InOutSine,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InElastic, OutElastic, InOutElastic,
    InBack, OutBack, InOutBack,
    InBounce, OutBounce, InOutBounce,
    Spring,
    Punch,
};

// The eased progress for t in [0, 1]: 0 at t = 0 and 1 at t = 1 for every curve but Punch,
// which is 0 at both ends.
float ease(Ease curve, float t);
const char* easeName(Ease curve);
