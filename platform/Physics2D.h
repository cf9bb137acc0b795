#pragma once
// 2D trigger areas and colliders in the screen plane (x, y of scene space). When a collider
// starts touching a trigger area, both objects' components get onTriggerEnter(other).
#include "platform/GameObject.h"

class Collider2D : public Behaviour<Collider2D> {
public:
    enum class Shape { Circle, Box };
    Shape shape = Shape::Circle;
    float radius = 10;    // circle, scaled with the object
    Vec2 size{20, 20};    // box, scaled with the object (not rotated)
    Vec2 offset{0, 0};    // in the object's own space
    bool isTrigger = false;

    bool overlaps(const Collider2D& other) const;

    // The shape placed in the scene, for testing many pairs in one frame.
    struct WorldShape {
        Shape kind;
        Vec2 centre;
        float radius;
        Vec2 half;
    };
    WorldShape worldShape() const;
    static bool overlaps(const WorldShape& a, const WorldShape& b);
};
