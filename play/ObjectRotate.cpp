/*
 * Turns the selected fidget only while spinCheck's 3D flag is set; at multiplier 10, sideways
 * movement of 0.5 gives -5 degrees about y.
 */
#include "play/ObjectRotate.h"

#include "platform/Engine.h"
#include "spinner/spinCheck.h"

void ObjectRotate::onPointerDrag() {
    spinCheck* spinner = spinCheck::Instance;
    if (!spinner || !spinner->isCam3DEnabled) return;
    GameObject* target = spinner->selectedFidget();
    if (!target) return;
    float dy = Input::getAxis("Mouse Y");
    float dx = Input::getAxis("Mouse X");
    target->transform().rotate({dy * multiplier, -(dx * multiplier), 0}, Space::World);
}
