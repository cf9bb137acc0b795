#include "platform/backend/sdl/TextureCache.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/Log.h"

namespace {
constexpr std::uint64_t kImageIdleFrames = 600;  // textures unseen for 10 s are let go
constexpr std::uint64_t kScaledIdleFrames = 30;
}  // namespace

const TextureCache::ImageTexture* TextureCache::image(const ImagePtr& image) {
    auto it = images_.find(image->id.value());
    if (it != images_.end()) {
        it->second.lastFrame = frame_;
        return &it->second;
    }
    if (badImages_.count(image->id.value())) return nullptr;
    auto fail = [&](const std::string& why) -> const ImageTexture* {
        Log::error("cannot draw image \"" + image->name + "\": " + why);
        badImages_[image->id.value()] = true;
        return nullptr;
    };
    const std::vector<std::uint8_t>& rgba = image->pixels();  // made again if they were let go
    if (image->width <= 0 || image->height <= 0 ||
        rgba.size() < std::size_t(image->width) * image->height * 4)
        return fail("its size and pixels do not match");
    // In the renderer's own pixel format: SDL's software blitter has fast paths only between
    // equal formats (a scaled copy from another format goes through a scratch surface).
    SDL_Texture* texture = SDL_CreateTexture(renderer_, format_, SDL_TEXTUREACCESS_STATIC,
                                             image->width, image->height);
    if (!texture) return fail(std::string("SDL: ") + SDL_GetError());
    if (format_ == SDL_PIXELFORMAT_RGBA32) {
        SDL_UpdateTexture(texture, nullptr, rgba.data(), image->width * 4);
    } else {
        std::vector<std::uint8_t> converted(std::size_t(image->width) * image->height * 4);
        SDL_ConvertPixels(image->width, image->height, SDL_PIXELFORMAT_RGBA32, rgba.data(),
                          image->width * 4, format_, converted.data(), image->width * 4);
        SDL_UpdateTexture(texture, nullptr, converted.data(), image->width * 4);
    }
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    const bool opaque = image->opaque || everyPixelOpaque(rgba);  // the maker may have looked
    bool white = opaque;
    const std::size_t bytes = std::size_t(image->width) * image->height * 4;
    for (std::size_t i = 0; i < bytes && white; ++i) white = rgba[i] == 255;
    const SDL_Rect inside = opaque ? SDL_Rect{0, 0, 0, 0} : opaqueInside(*image);
    // The texture is the picture (with SDL's software renderer, in our own memory too): a picture
    // the kit can make again lets our copy go. The few that are drawn as added glows on the
    // software renderer get theirs back when their texels are looked at.
    const bool letGo = image->letPixelsGo();
    return &(images_[image->id.value()] = {texture, opaque, white, inside, image, frame_, letGo});
}

void TextureCache::wantScaled(const ScaledKey& key, SDL_Texture* source) {
    auto& entry = scaled_[key];
    if (entry.lastFrame + 1 == frame_)
        ++entry.streak;
    else if (entry.lastFrame != frame_)
        entry.streak = 1;
    entry.lastFrame = frame_;
    if ((entry.texture || !entry.texels.empty()) && entry.source == source) return;
    if (entry.texture) SDL_DestroyTexture(entry.texture);
    entry.texture = nullptr;
    entry.texels.clear();
    entry.source = source;
    if (entry.streak < 3) return;
    const auto [id, w, h, packed, texelsOnly] = key;
    entry.texture = SDL_CreateTexture(renderer_, format_, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!entry.texture) return;  // drawn scaled on the fly instead
    SDL_Texture* before = SDL_GetRenderTarget(renderer_);
    SDL_SetRenderTarget(renderer_, entry.texture);
    SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(source, Uint8(packed >> 24), Uint8(packed >> 16), Uint8(packed >> 8));
    SDL_SetTextureAlphaMod(source, Uint8(packed));
    SDL_RenderCopy(renderer_, source, nullptr, nullptr);
    SDL_SetTextureColorMod(source, 255, 255, 255);
    SDL_SetTextureAlphaMod(source, 255);
    if (texelsOnly) {
        // Read back, and the texture let go: the renderer adds these texels itself.
        std::vector<std::uint32_t> texels(std::size_t(w) * std::size_t(h));
        if (SDL_RenderReadPixels(renderer_, nullptr, format_, texels.data(), w * 4) == 0)
            entry.texels = std::move(texels);
        SDL_DestroyTexture(entry.texture);
        entry.texture = nullptr;
    }
    SDL_SetRenderTarget(renderer_, before);
}

SDL_Texture* TextureCache::scaled(const ScaledKey& key, SDL_Texture* source) const {
    auto it = scaled_.find(key);
    return it != scaled_.end() && it->second.source == source ? it->second.texture : nullptr;
}

const std::vector<std::uint32_t>* TextureCache::scaledTexels(const ScaledKey& key,
                                                           SDL_Texture* source) const {
    auto it = scaled_.find(key);
    return it != scaled_.end() && it->second.source == source && !it->second.texels.empty()
               ? &it->second.texels
               : nullptr;
}

const std::vector<std::uint8_t>& TextureCache::glowTiles(const Image& image, int w, int h) {
    auto& tiles = glowTiles_[{image.id.value(), w, h}];
    if (!tiles.empty()) return tiles;
    // The highest alpha of the texels each tile of the scaled picture is filtered from (one texel
    // more all round).
    const int across = (w + kGlowTile - 1) / kGlowTile, down = (h + kGlowTile - 1) / kGlowTile;
    // Made again (and kept) if they went with the upload; should that fail, every tile shows.
    if (image.pixels().size() < std::size_t(image.width) * image.height * 4) {
        tiles.assign(std::size_t(across) * down, 255);
        return tiles;
    }
    tiles.assign(std::size_t(across) * down, 0);
    const float sx = float(image.width) / float(w), sy = float(image.height) / float(h);
    for (int ty = 0; ty < down; ++ty)
        for (int tx = 0; tx < across; ++tx) {
            const int x0 = std::max(0, int(std::floor(float(tx * kGlowTile) * sx)) - 1);
            const int x1 =
                std::min(image.width - 1, int(std::ceil(float((tx + 1) * kGlowTile) * sx)) + 1);
            const int y0 = std::max(0, int(std::floor(float(ty * kGlowTile) * sy)) - 1);
            const int y1 =
                std::min(image.height - 1, int(std::ceil(float((ty + 1) * kGlowTile) * sy)) + 1);
            std::uint8_t most = 0;
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) most = std::max(most, image.pixel(x, y)[3]);
            tiles[std::size_t(ty * across + tx)] = most;
        }
    return tiles;
}

// Copies made from a texture that goes away (its address may come back for another picture).
void TextureCache::dropScaled(SDL_Texture* source) {
    for (auto it = scaled_.begin(); it != scaled_.end();) {
        if (it->second.source == source) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = scaled_.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::evictUnused() {
    if (glowTiles_.size() > 64) glowTiles_.clear();  // made again as asked for: they are small
    for (auto it = images_.begin(); it != images_.end();) {
        // A texture that holds the only copy of its picture stays while the picture is alive:
        // dropped, it would be made again from scratch when the picture comes back.
        const bool idle = frame_ - it->second.lastFrame > kImageIdleFrames && !it->second.onlyCopy;
        if (it->second.image.expired() || idle) {
            dropScaled(it->second.texture);
            SDL_DestroyTexture(it->second.texture);
            it = images_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = scaled_.begin(); it != scaled_.end();) {
        if (frame_ - it->second.lastFrame > kScaledIdleFrames) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = scaled_.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::reset() {
    for (auto& [id, entry] : images_) SDL_DestroyTexture(entry.texture);
    images_.clear();
    for (auto& [key, entry] : scaled_)
        if (entry.texture) SDL_DestroyTexture(entry.texture);
    scaled_.clear();
}

// A rectangle of opaque texels around the picture's centre, found by shrinking the picture from
// all sides until every texel in it is opaque; empty when that leaves less than half of it.
SDL_Rect opaqueInside(const Image& image) {
    if (image.width < 8 || image.height < 8) return {0, 0, 0, 0};
    auto allOpaque = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (image.pixel(x, y)[3] != 255) return false;
        return true;
    };
    const int steps = std::min(image.width, image.height) / 4;
    for (int k = 0; k < steps; ++k) {
        const int dx = k * image.width / (2 * steps * 2), dy = k * image.height / (2 * steps * 2);
        const int x0 = dx, y0 = dy, x1 = image.width - dx, y1 = image.height - dy;
        // The edges of the candidate decide; its inside was tested with the larger one.
        if (allOpaque(x0, y0, x1, y0 + 1) && allOpaque(x0, y1 - 1, x1, y1) &&
            allOpaque(x0, y0, x0 + 1, y1) && allOpaque(x1 - 1, y0, x1, y1))
            // A hole inside is not worth shrinking around.
            return allOpaque(x0, y0, x1, y1) ? SDL_Rect{x0, y0, x1 - x0, y1 - y0}
                                             : SDL_Rect{0, 0, 0, 0};
    }
    return {0, 0, 0, 0};
}
