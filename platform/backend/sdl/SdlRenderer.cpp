/*
 * Turns a DrawList into pixels in an offscreen target texture, copies that target to the window
 * and reads it back for screenshots. A frame passes through draw() in a fixed order: size the
 * target, prepare the visible commands, plan, carry out the plan, show. The target, the cached
 * start of the frame and the planner's memory describe one another, so whatever drops or resizes
 * one has to tell the rest, through hasFrame_, cacheLost() or deviceReset(). Code that switches
 * the render target to a texture switches it back before others rely on the window being current.
 */
#include "platform/backend/sdl/SdlRenderer.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/Log.h"
#include "platform/backend/sdl/SdlConvert.h"
#include "platform/backend/sdl/SoftwareTriangles.h"

namespace {

// Per destination pixel, the source pixels it covers and their share (a box filter), so any
// target size filters down to the logical screen without aliasing.
std::vector<std::vector<std::pair<int, float>>> areaWeights(int from, int to) {
    std::vector<std::vector<std::pair<int, float>>> weights(to);
    const double ratio = double(from) / double(to);
    for (int d = 0; d < to; ++d) {
        // Destination pixel d covers the source span from a to b. Going from 900 to 720 the ratio
        // is 1.25: pixel 0 spans 0 to 1.25, takes 1 of source pixel 0 and 0.25 of pixel 1, and
        // after division by the total 1.25 holds the shares 0.8 and 0.2.
        const double a = d * ratio, b = (d + 1) * ratio;
        double total = 0;
        for (int s = int(std::floor(a)); s < int(std::ceil(b)) && s < from; ++s) {
            const double w = std::min(b, double(s + 1)) - std::max(a, double(s));
            // Drops the slivers that rounding leaves where a span ends on a pixel border; the
            // loop's `s < from` likewise keeps a rounded-up end inside the source.
            if (w > 1e-9) {
                weights[d].push_back({s, float(w)});
                total += w;
            }
        }
        // Shares that add up to 1 keep a flat colour flat, also when enlarging, where a span is
        // shorter than one source pixel.
        for (auto& [s, w] : weights[d]) w = float(w / total);
    }
    return weights;
}

// Filters in two passes, first across each row into `rows` (dw wide, still sh high), then down the
// columns. That costs the sum of both weight lists per pixel instead of their product. The middle
// stage stays in floats so that values are rounded once, at the end. Pixels are four bytes, and
// `src` must hold sw * sh of them.
std::vector<std::uint8_t> resampleArea(const std::vector<std::uint8_t>& src, int sw, int sh, int dw,
                                       int dh) {
    if (sw == dw && sh == dh) return src;
    const auto wx = areaWeights(sw, dw);
    const auto wy = areaWeights(sh, dh);
    std::vector<float> rows(std::size_t(sh) * dw * 4);
    for (int y = 0; y < sh; ++y) {
        const std::uint8_t* in = &src[std::size_t(y) * sw * 4];
        float* out = &rows[std::size_t(y) * dw * 4];
        for (int x = 0; x < dw; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (auto [s, w] : wx[x])
                for (int c = 0; c < 4; ++c) acc[c] += w * in[s * 4 + c];
            for (int c = 0; c < 4; ++c) out[x * 4 + c] = acc[c];
        }
    }
    std::vector<std::uint8_t> dst(std::size_t(dw) * dh * 4);
    for (int y = 0; y < dh; ++y) {
        std::uint8_t* out = &dst[std::size_t(y) * dw * 4];
        for (int x = 0; x < dw * 4; ++x) {
            float acc = 0;
            for (auto [s, w] : wy[y]) acc += w * rows[std::size_t(s) * dw * 4 + x];
            // Adding 0.5 before the cast rounds to nearest: 99.6 becomes 100, where the bare cast
            // would give 99.
            out[x] = Uint8(std::clamp(acc + 0.5f, 0.0f, 255.0f));
        }
    }
    return dst;
}

struct Traits {
    bool software = false;
    Uint32 format = SDL_PIXELFORMAT_RGBA32;
};

// `info` starts zeroed and `t` with its defaults, so a renderer that lists no suitable format ends
// up with RGBA32.
Traits traitsOf(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    Traits t;
    t.software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    // A four-byte format with alpha, preferably the renderer's first.
    for (Uint32 i = 0; i < info.num_texture_formats; ++i) {
        const Uint32 f = info.texture_formats[i];
        if (SDL_BYTESPERPIXEL(f) == 4 && SDL_ISPIXELFORMAT_ALPHA(f)) {
            t.format = f;
            break;
        }
    }
    return t;
}

// Red goes in the top byte and alpha in the lowest: (16, 32, 48, 255) becomes 0x102030FF. The
// planner gets the clear colour as this one number.
std::uint32_t packed(SDL_Color c) {
    return std::uint32_t(c.r) << 24 | std::uint32_t(c.g) << 16 | std::uint32_t(c.b) << 8 | c.a;
}

// A picture drawn from its scaled copy is another command than one scaled on the fly: the pixels
// may differ in the last bit, so what the target holds of it was drawn the same way as it is now.
constexpr std::uint64_t kDrawnFromCopy = 0x9E3779B97F4A7C15ull;

}  // namespace

// Members are initialised in the order the class declares them, which the list depends on:
// nativeFormat_ must be set before textures_, and textures_, text_ and software_ before painter_.
// The painter's last argument is true only for the software renderer with ARGB8888 pixels and a
// linked SDL that passes the check.
SdlRenderer::SdlRenderer(SDL_Renderer* renderer, float supersample, bool asked, bool text)
    : renderer_(renderer),
      supersample_(supersample),
      supersampleAsked_(asked),
      software_(traitsOf(renderer).software),
      nativeFormat_(traitsOf(renderer).format),
      textures_(renderer, nativeFormat_),
      text_(renderer, text),
      painter_(renderer, textures_, text_, software_,
               software_ && nativeFormat_ == SDL_PIXELFORMAT_ARGB8888 &&
                   swtri::linkedSdlMatches()) {}

// The SDL_Renderer itself is not destroyed here, and it must still be alive at this point because
// textures are destroyed through it.
SdlRenderer::~SdlRenderer() { deviceReset(); }

// The former mesh painter goes first, whatever happens next, so a refused or null `meshes` leaves
// none at all. This class owns the object; the painter only gets a plain pointer, which has to be
// cleared or replaced whenever meshes_ changes.
bool SdlRenderer::setMeshPainter(std::unique_ptr<MeshPainter> meshes) {
    meshes_.reset();
    painter_.setMeshPainter(nullptr);
    if (!meshes || software_ || !meshes->worksWith(renderer_)) return false;
    meshes_ = std::move(meshes);
    painter_.setMeshPainter(meshes_.get());
    return true;
}

bool SdlRenderer::ensureTarget() {
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    // Window pixels per logical pixel, by the tighter side. A 450 x 800 window gives 0.625; with
    // supersample 2 that asks for 1.25, a target of 900 x 1600. With supersample 1 the lower limit
    // of 1 applies and the target is 720 x 1280.
    const float fit = std::min(outW / float(kLogicalWidth), outH / float(kLogicalHeight));
    const float asked = std::max(1.0f, supersample_ * fit);
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    // A renderer may report 0 for its largest texture, meaning no stated limit; then only
    // kMaxTargetSide counts.
    const int maxW = std::min(info.max_texture_width > 0 ? info.max_texture_width : kMaxTargetSide,
                              kMaxTargetSide);
    const int maxH =
        std::min(info.max_texture_height > 0 ? info.max_texture_height : kMaxTargetSide,
                 kMaxTargetSide);
    // One factor for both sides keeps the proportions. The height meets kMaxTargetSide first: 5120
    // / 1280 = 4, so an asked factor of 6 becomes 4 and the target 2880 x 5120.
    const float factor =
        std::min({asked, maxW / float(kLogicalWidth), maxH / float(kLogicalHeight)});
    const int w = int(std::lround(kLogicalWidth * factor));
    const int h = int(std::lround(kLogicalHeight * factor));
    if (target_ && w == targetW_ && h == targetH_) return true;
    if (factor < asked) {
        // Said each time the frame is made at another size (a new window size).
        char line[256];
        std::snprintf(line, sizeof line,
                      "supersampling %g is reduced to %.2f here: the frame would be %d x %d "
                      "pixels, and this renderer draws at most %d x %d",
                      double(supersample_), double(factor / std::max(fit, 1e-6f)),
                      int(std::lround(kLogicalWidth * asked)),
                      int(std::lround(kLogicalHeight * asked)), maxW, maxH);
        if (supersampleAsked_)
            Log::warningForPlayer(line);
        else
            Log::warning(line);
    }

    if (target_) SDL_DestroyTexture(target_);
    // A new texture holds nothing of the last frame, so the planner must not patch it. This is
    // cleared before the creation so that it also holds when that fails.
    hasFrame_ = false;
    target_ = SDL_CreateTexture(renderer_, nativeFormat_, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!target_) {
        targetW_ = targetH_ = 0;
        Log::error(std::string("cannot draw: no frame texture of ") + std::to_string(w) + "x" +
                   std::to_string(h) + " (SDL: " + SDL_GetError() + ")");
        return false;
    }
    // The scale mode and targetNearest_ must be set together: setTargetFilter() trusts the flag
    // and skips the SDL call when it already matches.
    SDL_SetTextureScaleMode(target_, SDL_ScaleModeLinear);
    targetNearest_ = false;
    SDL_SetTextureBlendMode(target_, SDL_BLENDMODE_NONE);
    targetW_ = w;
    targetH_ = h;
    painter_.setTarget(target_, w, h);
    return true;
}

// When draw() fails nothing is presented.
void SdlRenderer::render(const DrawList& list) {
    if (draw(list)) present();
}

// Leaves the finished frame in the target and copied to the window, but not presented, so that
// callers can read the window first. False means there is no target texture; the planner has then
// not seen this frame.
bool SdlRenderer::draw(const DrawList& list) {
    textures_.beginFrame();
    // Unused textures and labels are looked for on every 60th frame only. Both caches go by the
    // frame count of textures_, so beginFrame() has to come first.
    if (textures_.frame() % 60 == 0) {
        textures_.evictUnused();
        text_.evictUnused(textures_.frame());
    }
    if (!ensureTarget()) return false;
    const SDL_Color clear = sdlconv::toSdl(list.clearColor);
    // What lies under the last opaque picture that fills the screen is never seen (the shop
    // covers the game scene): the frame starts there, and on the software renderer, where the
    // picture is copied as a rectangle, without clearing first.
    const std::size_t first = painter_.firstVisible(list);
    // firstVisible() giving the list's size means that no picture covers the screen, so everything
    // is drawn over the clear colour.
    const bool cleared = first == list.commands.size();
    const std::size_t begin = cleared ? 0 : first;

    // Every visible command's picture is uploaded and its scaled copy made before the plan, so
    // that how a command is drawn follows from the frames' commands alone.
    for (std::size_t k = begin; k < list.commands.size(); ++k) painter_.prepare(list.commands[k]);
    // Planned commands are numbered from `begin`, not from the list's start. With 10 commands and
    // begin 4, planned command 0 is list command 4 and there are 6 in all. plan.start and
    // plan.storeCacheAfter use the same numbering, hence the `begin + i` below.
    frame_.commands.resize(list.commands.size() - begin);
    for (std::size_t k = begin; k < list.commands.size(); ++k) {
        const DrawCommand& command = list.commands[k];
        PlannedCommand& planned = frame_.commands[k - begin];
        planned.signature =
            commandSignature(command) ^ (painter_.drawnFromCopy(command) ? kDrawnFromCopy : 0);
        planned.box = painter_.bounds(command);
        planned.clipsExactly = painter_.clipsExactly(command);
        planned.hides = painter_.hides(command);
    }
    frame_.begin = begin;
    frame_.clear = packed(clear);
    frame_.width = targetW_;
    frame_.height = targetH_;
    frame_.targetHoldsLastFrame = hasFrame_;
    const FramePlan plan = planner_.plan(frame_);

    SDL_SetRenderTarget(renderer_, target_);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    if (!plan.whole) {
        // With no patches this draws nothing and the target stands as it is; it is still copied to
        // the window below.
        for (const Box& r : plan.patches) drawAgainIn(r, list, plan, cleared, clear);
        // The clip must be lifted again, or the next whole frame would be cut to the last patch.
        painter_.setClip(nullptr);
    } else {
        if (cleared || !software_) {
            SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, 255);
            SDL_RenderClear(renderer_);
        }
        // The cached start takes the place of the commands before plan.start.
        if (plan.fromCache) SDL_RenderCopy(renderer_, cache_, nullptr, nullptr);
        for (std::size_t i = plan.start; i < frame_.commands.size(); ++i) {
            painter_.draw(list.commands[begin + i]);
            // The copy has to be taken right after this command, while the target holds the
            // frame's start and nothing of the later commands.
            if (i == plan.storeCacheAfter) storeCache();
        }
    }
    showTarget();
    hasFrame_ = true;
    return true;
}

// Rebuilds one patch from the bottom up. Every command from plan.start that touches `r` is drawn,
// not just the changed ones, because blended pixels depend on what lies beneath them. The order of
// the list must be kept for the same reason.
void SdlRenderer::drawAgainIn(const Box& r, const DrawList& list, const FramePlan& plan,
                              bool cleared, SDL_Color clear) {
    painter_.setClip(&r);
    const SDL_Rect rect = sdlconv::toSdl(r);
    if (plan.fromCache) {
        // The same rectangle serves as source and destination because the cache has the target's
        // size.
        SDL_RenderCopy(renderer_, cache_, &rect, &rect);
    } else if (cleared) {
        // Set for each patch, as the commands drawn for the previous one may have left another
        // blend mode.
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, 255);
        SDL_RenderFillRect(renderer_, &rect);
    }  // else an opaque picture drawn first covers it all
    // A command's box must enclose all that it draws: one that is too small would leave it out of
    // a patch it reaches into.
    for (std::size_t i = plan.start; i < frame_.commands.size(); ++i)
        if (overlaps(frame_.commands[i].box, r)) painter_.draw(list.commands[frame_.begin + i]);
}

// Called in the middle of draw()'s loop, so it must leave target_ as the render target for the
// commands that follow. The texture is kept from one call to the next and made anew only when the
// target's size has changed.
void SdlRenderer::storeCache() {
    if (!cache_ || cacheW_ != targetW_ || cacheH_ != targetH_) {
        if (cache_) SDL_DestroyTexture(cache_);
        cache_ = SDL_CreateTexture(renderer_, nativeFormat_, SDL_TEXTUREACCESS_TARGET, targetW_,
                                   targetH_);
        cacheW_ = targetW_;
        cacheH_ = targetH_;
        if (!cache_) {  // no cache: every frame draws everything, as without one
            planner_.cacheLost();
            return;
        }
        // No blending and no filtering: the copy and its way back must give the very same pixels,
        // or a frame built on the cache would differ from one drawn whole.
        SDL_SetTextureBlendMode(cache_, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(cache_, SDL_ScaleModeNearest);
    }
    SDL_SetRenderTarget(renderer_, cache_);
    SDL_RenderCopy(renderer_, target_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, target_);
}

void SdlRenderer::showTarget() {
    // The window has to be current before the calls below, since SDL answers for the output size
    // and the scale of the render target in use.
    SDL_SetRenderTarget(renderer_, nullptr);
    // The bars around the letterboxed screen (none when the frame fills the window).
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    float sx = 1, sy = 1;
    SDL_RenderGetScale(renderer_, &sx, &sy);
    // The scale is window pixels per logical pixel. In a 1000 x 800 window it is 0.625, the frame
    // is 450 wide, and the remaining width is cleared to black.
    if (std::lround(kLogicalWidth * sx) < outW || std::lround(kLogicalHeight * sy) < outH) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
    }
    // One to one means that the shown size equals the target's: a 1440 x 2560 window with a target
    // of that size. A 900 x 1600 target shown at 450 x 800 is filtered.
    setTargetFilter(float(kLogicalWidth) * sx == float(targetW_) &&
                    float(kLogicalHeight) * sy == float(targetH_));
    SDL_RenderCopy(renderer_, target_, nullptr, nullptr);
}

void SdlRenderer::setTargetFilter(bool oneToOne) {
    // Copied pixel for pixel, linear filtering samples texel centres and gives the pixels that
    // nearest does, more cheaply. A scaled copy stays filtered.
    if (targetNearest_ == oneToOne) return;
    SDL_SetTextureScaleMode(target_, oneToOne ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    targetNearest_ = oneToOne;
}

void SdlRenderer::present() { SDL_RenderPresent(renderer_); }

// The textures themselves remain valid and keep their sizes, so ensureTarget() will not remake the
// target; clearing hasFrame_ is what gets it drawn afresh.
void SdlRenderer::targetsReset() {
    hasFrame_ = false;
    planner_.cacheLost();  // the copy of the frame's start went with them
}

// Also the destructor's clean-up. Pointers are nulled and sizes zeroed, so a second call does no
// harm and the next ensureTarget() and storeCache() create their textures again.
void SdlRenderer::deviceReset() {
    if (meshes_) meshes_->reset();
    textures_.reset();
    text_.reset();
    if (target_) SDL_DestroyTexture(target_);
    target_ = nullptr;
    targetW_ = targetH_ = 0;
    hasFrame_ = false;
    if (cache_) SDL_DestroyTexture(cache_);
    cache_ = nullptr;
    cacheW_ = cacheH_ = 0;
    planner_.reset();
}

// Call it between draw() and present(): draw() leaves the window as the render target, and SDL
// does not keep the back buffer's contents after presenting.
bool SdlRenderer::readWindow(std::vector<std::uint8_t>& rgba) {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return false;
    rgba.resize(std::size_t(w) * h * 4);
    return SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), w * 4) ==
           0;
}

bool SdlRenderer::readFrame(std::vector<std::uint8_t>& rgba, std::string& why) {
    if (!hasFrame_ || !target_) {
        why = "no frame has been drawn yet";
        return false;
    }
    // Sized for the target, not the logical screen; the pixels are filtered down only after
    // reading.
    std::vector<std::uint8_t> frame(std::size_t(targetW_) * targetH_ * 4);
    SDL_SetRenderTarget(renderer_, target_);
    const int read = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, frame.data(),
                                          targetW_ * 4);
    // Back to the window before either return, because later size queries and copies expect it to
    // be current.
    SDL_SetRenderTarget(renderer_, nullptr);
    if (read != 0) {
        why = std::string("the frame cannot be read back (SDL: ") + SDL_GetError() + ")";
        return false;
    }
    rgba = resampleArea(frame, targetW_, targetH_, kLogicalWidth, kLogicalHeight);
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;  // a screen is opaque
    return true;
}

bool SdlRenderer::screenshot(const std::string& path) {
    const std::string failure = "cannot write the screenshot " + path + ": ";
    std::vector<std::uint8_t> shot;
    std::string why;
    if (!readFrame(shot, why)) {
        Log::error(failure + why);
        return false;
    }
    // The surface uses the pixels of `shot` in place and does not copy them, so `shot` must stay
    // alive and unresized until the surface is freed.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        shot.data(), kLogicalWidth, kLogicalHeight, 32, kLogicalWidth * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        Log::error(failure + "SDL: " + SDL_GetError());
        return false;
    }
    const int saved = IMG_SavePNG(surface, path.c_str());
    // Freed before the result is looked at, so that success and failure both release it.
    SDL_FreeSurface(surface);
    if (saved != 0) {
        Log::error(failure + IMG_GetError());
        return false;
    }
    return true;
}
