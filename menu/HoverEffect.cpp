#include "menu/HoverEffect.h"

#include "platform/Render.h"

// An unset texture leaves whatever texture the renderer shows.
void HoverEffect::onPointerOver() {
    if (!HoverTexture) return;
    if (auto* r = gameObject().getComponent<Renderer>()) r->material.mainTexture = HoverTexture;
}

void HoverEffect::onPointerLeave() {
    if (!NormalTexxture) return;
    if (auto* r = gameObject().getComponent<Renderer>()) r->material.mainTexture = NormalTexxture;
}
