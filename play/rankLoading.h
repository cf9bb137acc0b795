#pragma once
// A loading indicator: turns its own object clockwise at 100 degrees per second.
#include "platform/GameObject.h"

class rankLoading : public Behaviour<rankLoading> {
public:
    void onFrame() override;
};
