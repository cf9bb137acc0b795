#pragma once
// Keeps its scene object alive across scene loads.
#include "platform/GameObject.h"

class KeepAcrossScenes : public Behaviour<KeepAcrossScenes> {
public:
    void onLoad() override { GameObject::keepAcrossScenes(&gameObject()); }
};
