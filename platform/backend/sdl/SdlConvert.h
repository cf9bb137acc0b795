#pragma once
// Internal to the SDL backend (includes SDL): the small conversions its drawing files share.
#include <SDL.h>

#include <cmath>

#include "platform/Backend.h"
#include "platform/backend/sdl/DamagePlanner.h"

namespace sdlconv {

constexpr float kMaxCoordinate = 100000;  // beyond this a triangle is garbage, not art

// (NaN and the infinities fail the comparison.)
inline bool sane(float v) { return std::fabs(v) < kMaxCoordinate; }

inline Uint8 toByte(float v) {
    v = v > 0 ? v : 0;  // also NaN
    v = v < 1 ? v : 1;
    return Uint8(v * 255.0f + 0.5f);
}

inline SDL_Color toSdl(const Color& c) {
    return {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)};
}

inline SDL_BlendMode toSdl(BlendMode mode) {
    return mode == BlendMode::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
}

inline SDL_Rect toSdl(const Box& b) { return {b.x, b.y, b.w, b.h}; }
inline Box toBox(const SDL_Rect& r) { return {r.x, r.y, r.w, r.h}; }

}  // namespace sdlconv
