#pragma once
// An RGBA8 picture in memory: every texture of the game is generated into one of these.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/AssetId.h"

struct Image {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom (see remake)
    AssetId id;                      // this image's own: a copy gets another
    // Set on a picture that can be made again pixel for pixel (the asset kit's): a backend that
    // keeps a copy of its own (a texture) may then let ours go, and pixels() makes it again when
    // it is needed once more (a lost device). Readers of such a picture use pixels().
    std::function<std::vector<std::uint8_t>()> remake;
    // Every pixel is opaque: set by a maker that has looked; false when nobody has.
    bool opaque = false;

    Image() = default;
    Image(std::string n, int w, int h)
        : name(std::move(n)), width(w), height(h), rgba(std::size_t(w) * h * 4, 0) {}

    std::uint8_t* pixel(int x, int y) { return &rgba[(std::size_t(y) * width + x) * 4]; }
    const std::uint8_t* pixel(int x, int y) const {
        return &rgba[(std::size_t(y) * width + x) * 4];
    }

    // The pixels, made again if they were let go. Only the drawing thread lets pixels go.
    const std::vector<std::uint8_t>& pixels() const {
        std::lock_guard lock(pixelsMutex());
        if (rgba.empty() && remake && width > 0 && height > 0) mutableRgba() = remake();
        return rgba;
    }
    // Lets the pixels go when they can be made again; true if they went.
    bool letPixelsGo() const {
        std::lock_guard lock(pixelsMutex());
        if (!remake || rgba.empty()) return false;
        std::vector<std::uint8_t>().swap(mutableRgba());
        return true;
    }
    bool hasPixels() const { return !rgba.empty(); }

private:
    // Images are made as shared, non-const objects and handed out as const: the pixels are the
    // one part that comes and goes behind a const pointer.
    std::vector<std::uint8_t>& mutableRgba() const { return const_cast<Image*>(this)->rgba; }
    static std::mutex& pixelsMutex() {
        static std::mutex m;
        return m;
    }
};

using ImagePtr = std::shared_ptr<const Image>;

// Every pixel of these RGBA bytes has full alpha.
inline bool everyPixelOpaque(const std::vector<std::uint8_t>& rgba) {
    for (std::size_t i = 3; i < rgba.size(); i += 4)
        if (rgba[i] != 255) return false;
    return true;
}
