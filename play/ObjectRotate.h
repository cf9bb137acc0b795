#pragma once
// Drag to turn the shown spinner about the world x and y axes, in 3D mode only.
#include "platform/GameObject.h"

class ObjectRotate : public Behaviour<ObjectRotate> {
public:
    float multiplier = 10;  // degrees per unit of pointer movement
    void onPointerDrag() override;
};
