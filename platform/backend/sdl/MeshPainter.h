#pragma once
// Internal to the SDL backend: draws a mesh command whole with the graphics API under SDL's
// renderer (the page's WebGL), between SDL's own draws. Without one, meshes reach the painter as
// triangles.
#include "platform/Backend.h"
#include "platform/backend/sdl/DamagePlanner.h"

struct SDL_Renderer;

class MeshPainter {
  public:
    virtual ~MeshPainter() = default;
    // Whether it can draw on this renderer (SDL's OpenGL ES 2 one, with a context that works).
    virtual bool worksWith(SDL_Renderer* renderer) = 0;
    // Whether it still draws (false once its GPU program could not be made: the meshes then go
    // as triangles again, until a reset).
    virtual bool working() const = 0;
    // Draws `command` (Kind::Mesh) into the renderer's current target, `w` x `h` pixels for the
    // logical screen, clipped to `clip` (target pixels, y down; null: not clipped). It flushes
    // what SDL queued before and leaves SDL to set its state again after.
    virtual void draw(SDL_Renderer* renderer, const DrawCommand& command, int w, int h,
                      const Box* clip) = 0;
    // The device was reset: its objects are gone with the context, made again when next needed.
    virtual void reset() = 0;
};
