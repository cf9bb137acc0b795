#pragma once
// A looping pulse for an interface element: it grows by `Val` and back, `_time` seconds a leg,
// and optionally pulses to `colr`.
#include "platform/GameObject.h"
#include "platform/Types.h"

class TweenLoop : public Behaviour<TweenLoop> {
public:
    Vec3 orgScale{1, 1, 1};
    float _time = 1.5f;
    float Val = 1.1f;
    Color colr{0.5f, 0.5f, 0.5f, 1};
    bool needColor = false;

    void onLoad() override;
    void onShown() override;
    void onFirstFrame() override;
    void onHidden() override;

private:
    void restore();
};
