#pragma once
// Internal to the SDL backend (includes SDL): the untextured triangles of SDL 2.26's software
// renderer, drawn straight into a block of the target's pixels by the very rules SDL draws them
// with (SDL_SW_FillTriangle, then its MMX blend of the scratch surface). SDL queues, clips and
// draws every triangle on its own, a blended one through a scratch surface made for it: a
// spinner's thousands of small triangles cost far more there than their pixels.
#include <SDL.h>

#include <cstddef>
#include <cstdint>

namespace swtri {

// Whether these triangles (corners in target pixels) are drawn here exactly as SDL would draw
// them: the SDL whose rules these are, and none that SDL_RenderGeometry would take for one half
// of a rectangle (it fills such pairs as rectangles instead) or that lies too far out for its
// integer arithmetic. If so, `reach` is set to the pixels they can touch inside `clip` (empty if
// none).
bool linkedSdlMatches();
bool drawnOneByOne(const SDL_Vertex* vertices, std::size_t count, const SDL_Rect& clip,
                   SDL_Rect& reach);

// Fills one triangle into ARGB8888 `pixels` that hold the target's rectangle `area` (`stride`
// pixels a row), inside `clip` (within `area`): written as it is, or blended over what is there.
void fill(std::uint32_t* pixels, int stride, const SDL_Rect& area, const SDL_Rect& clip,
          const SDL_Vertex corners[3], bool blend);

// Adds a picture's texels (ARGB8888, `texelStride` a row; texel (0, 0) lies on target pixel
// `origin`) into `pixels` (the target's rectangle `area`, as for fill) inside `rect` (within
// `area` and the picture), tinted by `mod`, by the rules of SDL 2.26's generic blitter for an
// added copy: each channel c * mod / 255, then times the tinted alpha / 255, added and held at
// 255 (the alpha underneath stays). SDL runs that per pixel through every blend mode's case; this
// adds four pixels at a time.
void add(std::uint32_t* pixels, int stride, const SDL_Rect& area, const SDL_Rect& rect,
         const std::uint32_t* texels, int texelStride, SDL_Point origin, SDL_Color mod);

}  // namespace swtri
