/*
 * Tests a point against the object's scaled rectangle, edges included; absolute sizes keep
 * mirrored objects hittable.
 */
#include "platform/UI.h"

#include <cmath>

bool HitArea::contains(Vec2 p) const {
    Vec3 c = transform().position();
    Vec3 s = transform().lossyScale();
    float hw = std::abs(size.x * s.x) / 2, hh = std::abs(size.y * s.y) / 2;
    return p.x >= c.x - hw && p.x <= c.x + hw && p.y >= c.y - hh && p.y <= c.y + hh;
}
