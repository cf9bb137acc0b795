#pragma once
// A triangle mesh in model space (units are logical pixels; z toward the viewer).
#include <memory>
#include <string>
#include <vector>

#include "platform/Types.h"

struct Mesh {
    std::string name;
    std::vector<Vec3> positions;
    std::vector<Color> colors;         // one per position; multiplied by the material colour
    std::vector<std::uint32_t> indices;  // three per triangle, counter-clockwise seen from outside
};

using MeshPtr = std::shared_ptr<const Mesh>;
