#pragma once
// Internal to the SDL backend (includes SDL): the textures of the pictures a frame draws, and the
// scaled copies the software renderer draws them from. Textures unseen for a while are let go.
#include <SDL.h>

#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/Image.h"

class TextureCache {
  public:
    struct ImageTexture {
        SDL_Texture* texture = nullptr;
        bool opaque = false;  // every texel has alpha 255
        bool white = false;   // every texel is opaque white: tinted, it is a plain colour
        SDL_Rect inside{0, 0, 0, 0};  // opaque texels in the middle (empty: none worth it)
        std::weak_ptr<const Image> image;
        std::uint64_t lastFrame = 0;
        bool onlyCopy = false;  // the picture's pixels were let go once uploaded
    };
    // A picture's copy scaled to w x h, with a tint (kUntinted: none): image id, w, h, tint, and
    // whether only its texels are kept (a glow the renderer adds itself), not a texture.
    using ScaledKey = std::tuple<std::uint64_t, int, int, std::uint32_t, bool>;
    static constexpr std::uint32_t kUntinted = 0xFFFFFFFFu;
    // Glows are looked at in tiles of this many pixels a side.
    static constexpr int kGlowTile = 24;

    // Textures in `format`, the renderer's own four-byte format.
    TextureCache(SDL_Renderer* renderer, Uint32 format) : renderer_(renderer), format_(format) {}
    ~TextureCache() { reset(); }
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // A new frame: what it uses counts as seen in it.
    void beginFrame() { ++frame_; }
    // Textures unseen for a while go (pictures ten seconds, scaled copies half a second).
    void evictUnused();
    std::uint64_t frame() const { return frame_; }

    // The picture's texture, uploaded on first use (null, with one error line, when it cannot be).
    const ImageTexture* image(const ImagePtr& image);

    // A copy of `source` scaled to the key's size is wanted this frame. Only a size wanted in
    // three frames running gets one: a quad being tweened changes size every frame.
    void wantScaled(const ScaledKey& key, SDL_Texture* source);
    // The copy, when there is one made from `source` (a texture, or for a key of texels only its
    // texels in the textures' format).
    SDL_Texture* scaled(const ScaledKey& key, SDL_Texture* source) const;
    const std::vector<std::uint32_t>* scaledTexels(const ScaledKey& key, SDL_Texture* source) const;
    bool madeScaled(const ScaledKey& key, SDL_Texture* source) const {
        return scaled(key, source) || scaledTexels(key, source);
    }

    // Per tile of a picture scaled to w x h, the highest alpha it can have.
    const std::vector<std::uint8_t>& glowTiles(const Image& image, int w, int h);

    // Every texture goes (the device was reset, or the renderer ends).
    void reset();

  private:
    struct Scaled {
        SDL_Texture* texture = nullptr;
        SDL_Texture* source = nullptr;
        std::uint64_t lastFrame = 0;
        int streak = 0;  // frames running it was wanted
        std::vector<std::uint32_t> texels;  // a key of texels only: read back once made
    };
    void dropScaled(SDL_Texture* source);

    SDL_Renderer* renderer_;
    Uint32 format_;
    std::uint64_t frame_ = 0;
    std::unordered_map<std::uint64_t, ImageTexture> images_;
    std::unordered_map<std::uint64_t, bool> badImages_;  // logged once, then skipped
    std::map<ScaledKey, Scaled> scaled_;
    std::map<std::tuple<std::uint64_t, int, int>, std::vector<std::uint8_t>> glowTiles_;
};

// A rectangle of opaque texels in the middle of a picture with soft edges (empty if none).
SDL_Rect opaqueInside(const Image& image);
