/*
 * Turns the selected fidget on a drag without looking at the 3D flag: vertical movement becomes x
 * rotation, sideways movement a negated y rotation.
 */
#include "play/camera3DMovement.h"

#include "platform/Engine.h"
#include "platform/Log.h"
#include "spinner/spinCheck.h"

void camera3DMovement::onPointerDrag() {
    Log::info("onmouseDrag");
    spinCheck* spinner = spinCheck::Instance;
    if (!spinner) return;
    GameObject* target = spinner->selectedFidget();
    if (!target) return;
    float dy = Input::getAxis("Mouse Y");
    float dx = Input::getAxis("Mouse X");
    target->transform().rotate({dy * multiplier, -(dx * multiplier), 0}, Space::World);
}
