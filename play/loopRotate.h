#pragma once
// Turns its own object about its z axis at a steady speed.
#include "platform/GameObject.h"

class loopRotate : public Behaviour<loopRotate> {
public:
    float speed = 0;  // degrees per second (positive turns clockwise on screen)
    void onFrame() override;
};
