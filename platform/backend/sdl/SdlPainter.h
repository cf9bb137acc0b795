#pragma once
// Internal to the SDL backend (includes SDL): turns draw commands into SDL calls on the current
// render target, choosing for each the cheapest SDL call that gives its pixels (a rectangle copy,
// a fill, geometry, or our own fill of untextured triangles on the software renderer).
#include <SDL.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/Backend.h"
#include "platform/backend/sdl/DamagePlanner.h"
#include "platform/backend/sdl/MeshPainter.h"
#include "platform/backend/sdl/SdlText.h"
#include "platform/backend/sdl/TextureCache.h"

class Painter {
  public:
    // `software`: SDL's software renderer; `fillsTriangles`: its target and pictures are ARGB8888
    // and its rules for triangles and for added glows are the ones our own fill and add follow.
    Painter(SDL_Renderer* renderer, TextureCache& textures, SdlText& text, bool software,
            bool fillsTriangles);

    // Draws mesh commands whole (null: there are none; meshes come as triangles).
    void setMeshPainter(MeshPainter* meshes) { meshes_ = meshes; }

    // Commands are drawn into `target`, w x h pixels for the logical screen.
    void setTarget(SDL_Texture* target, int w, int h);
    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }

    // Before a frame is planned, each of its visible commands: its picture is uploaded, and the
    // scaled copy it would be drawn from on the software renderer is asked for.
    void prepare(const DrawCommand& command);
    // The target pixels a command can touch (one more all round for filtering and rounding).
    Box bounds(const DrawCommand& command);
    // The target pixels the command overwrites whole, whatever was there (empty if none): an
    // opaque filled rectangle on the software renderer.
    Box hides(const DrawCommand& command);
    // Whether the command draws the same pixels inside a clip rectangle as without it.
    bool clipsExactly(const DrawCommand& command);
    // Whether it is drawn from a scaled copy of its picture (the pixels may differ in the last
    // bit from those scaled on the fly).
    bool drawnFromCopy(const DrawCommand& command);
    // The index of the last command that hides everything before it (or the list's size): an
    // opaque picture of a whole texture that fills the screen.
    std::size_t firstVisible(const DrawList& list);

    // Draws into the current target, clipped to `clip` (null: not clipped).
    void setClip(const Box* clip);
    void draw(const DrawCommand& command);

  private:
    // A picture drawn as a rectangle: where, from which texels, and how.
    struct Copy;
    bool describeCopy(const DrawCommand& command, const TextureCache::ImageTexture* entry,
                      SDL_BlendMode mode, Copy& copy);
    SDL_BlendMode blendMode(const DrawCommand& command, const TextureCache::ImageTexture* entry);
    void drawTriangles(const DrawCommand& command);
    // The command's triangles from vertex `first` to `last` (those with sane corners) through
    // SDL's geometry, in one call.
    void drawGeometry(const DrawCommand& command, std::size_t first, std::size_t last,
                      SDL_Texture* texture, SDL_BlendMode mode);
    // Untextured triangles on the software renderer, filled straight into the target's pixels by
    // SDL's own rules (false: SDL is to draw them).
    template <class Opaque>
    bool fillTriangles(const DrawCommand& command, bool runs, const Opaque& triangleOpaque);
    bool drawQuad(const DrawCommand& command, const TextureCache::ImageTexture* entry,
                  SDL_BlendMode mode);
    // An added glow from its scaled copy's texels, its tiles that show (false: it could not be
    // drawn).
    bool addGlow(const Copy& copy, const std::vector<std::uint32_t>& texels,
                 const std::vector<std::uint8_t>& tiles);
    void drawText(const TextDraw& text);
    bool labelCopiedOneToOne(const TextDraw& text);

    SDL_Renderer* renderer_;
    MeshPainter* meshes_ = nullptr;
    TextureCache& textures_;
    SdlText& text_;
    bool software_;
    bool fillsTriangles_;
    SDL_Texture* target_ = nullptr;
    int targetW_ = 0, targetH_ = 0;
    float scaleX_ = 1, scaleY_ = 1;
    std::optional<SDL_Rect> clip_;
    std::vector<SDL_Vertex> scratch_;
    std::vector<float> xy_, uv_;  // drawGeometry's arrays
    std::vector<SDL_Color> colours_;
    std::vector<char> blends_;               // per triangle of scratch_, for fillTriangles
    std::vector<std::uint32_t> fillPixels_;  // the target's pixels under them
};
