#pragma once
// Drag to turn the shown spinner about the world x and y axes, in or out of 3D mode.
#include "platform/GameObject.h"

class camera3DMovement : public Behaviour<camera3DMovement> {
public:
    float multiplier = 10;  // degrees per unit of pointer movement
    void onPointerDrag() override;
};
