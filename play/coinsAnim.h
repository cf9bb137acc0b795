#pragma once
// One flying coin: appears near the centre, flies into the HUD coin icon while shrinking, plays a
// coin sound and removes itself.
#include "platform/GameObject.h"

class coinsAnim : public Behaviour<coinsAnim> {
public:
    float timeValue = 0;  // flight time in seconds, drawn on the first frame

    void onLoad() override;
    void onFirstFrame() override;
    void destroyCoin();
};
