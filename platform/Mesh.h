#pragma once
// A triangle mesh in model space (units are logical pixels; z toward the viewer).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Types.h"

// A corner's colour, eight bits a channel: a spinner has thousands of corners, and thirty
// spinners and their previews stay for the whole run.
struct VertexColor {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    bool operator==(const VertexColor&) const = default;
};
inline VertexColor toVertexColor(const Color& c) {
    auto byte = [](float v) {
        return std::uint8_t(v <= 0 ? 0 : (v >= 1 ? 255 : int(v * 255.0f + 0.5f)));
    };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}
inline Color toColor(const VertexColor& c) {
    constexpr float k = 1.0f / 255.0f;
    return {float(c.r) * k, float(c.g) * k, float(c.b) * k, float(c.a) * k};
}

struct Mesh {
    std::string name;
    std::vector<Vec3> positions;
    std::vector<VertexColor> colors;   // one per position; multiplied by the material colour
    std::vector<std::uint32_t> indices;  // three per triangle, counter-clockwise seen from outside
};

using MeshPtr = std::shared_ptr<const Mesh>;
