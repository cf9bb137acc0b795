/*
 * Decides whether 2D shapes touch in the scene's x, y plane. worldShape() places a collider
 * through its transform, and the static overlaps() picks the circle, box or mixed test for two
 * placed shapes. Shapes that just touch count as overlapping.
 */
#include "platform/Physics2D.h"

#include <algorithm>
#include <cmath>

namespace {
using Shape2 = Collider2D::WorldShape;
bool circleBox(const Shape2& circle, const Shape2& box) {
    // The gap beyond the box's side, zero within its span: centres 12 apart with half width 10
    // leave 2.
    float dx = std::max(std::abs(circle.centre.x - box.centre.x) - box.half.x, 0.0f);
    float dy = std::max(std::abs(circle.centre.y - box.centre.y) - box.half.y, 0.0f);
    return dx * dx + dy * dy <= circle.radius * circle.radius;
}
}  // namespace

Collider2D::WorldShape Collider2D::worldShape() const {
    const Transform& t = transform();
    Vec3 centre = Vec3(t.localToWorld() * glm::vec4(offset.x, offset.y, 0, 1));
    Vec3 s = t.lossyScale();
    // The larger axis scale keeps a circle round: scale (2, -3) makes radius 10 into 30.
    float k = std::max(std::abs(s.x), std::abs(s.y));
    return {shape, {centre.x, centre.y}, radius * k,
            {std::abs(size.x * s.x) / 2, std::abs(size.y * s.y) / 2}};
}

bool Collider2D::overlaps(const Collider2D& other) const {
    return overlaps(worldShape(), other.worldShape());
}

bool Collider2D::overlaps(const WorldShape& a, const WorldShape& b) {
    if (a.kind == Shape::Circle && b.kind == Shape::Circle) {
        Vec2 d = a.centre - b.centre;
        float r = a.radius + b.radius;
        return glm::dot(d, d) <= r * r;
    }
    if (a.kind == Shape::Box && b.kind == Shape::Box)
        return std::abs(a.centre.x - b.centre.x) <= a.half.x + b.half.x &&
               std::abs(a.centre.y - b.centre.y) <= a.half.y + b.half.y;
    // circleBox() needs the circle first.
    return a.kind == Shape::Circle ? circleBox(a, b) : circleBox(b, a);
}
