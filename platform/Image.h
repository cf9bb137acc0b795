#pragma once
// An RGBA8 picture in memory: every texture of the game is generated into one of these.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/AssetId.h"

struct Image {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom
    AssetId id;                      // this image's own: a copy gets another

    Image() = default;
    Image(std::string n, int w, int h)
        : name(std::move(n)), width(w), height(h), rgba(std::size_t(w) * h * 4, 0) {}

    std::uint8_t* pixel(int x, int y) { return &rgba[(std::size_t(y) * width + x) * 4]; }
    const std::uint8_t* pixel(int x, int y) const {
        return &rgba[(std::size_t(y) * width + x) * 4];
    }
};

using ImagePtr = std::shared_ptr<const Image>;
