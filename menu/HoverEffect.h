#pragma once
// Swaps the renderer's texture while the pointer is over the object (it needs a hit area too).
#include "platform/GameObject.h"
#include "platform/Image.h"

class HoverEffect : public Behaviour<HoverEffect> {
public:
    ImagePtr NormalTexxture;
    ImagePtr HoverTexture;

    void onPointerOver() override;
    void onPointerLeave() override;
};
