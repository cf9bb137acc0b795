#include "platform/backend/sdl/SdlRenderer.h"

#include <SDL_image.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <numbers>

#include "platform/Log.h"
#include "platform/backend/sdl/Fonts.h"
#include "platform/backend/sdl/SoftwareTriangles.h"

namespace {

constexpr int kMaxTargetSide = 4096;             // memory stays sane on a 4K screen
constexpr std::uint64_t kImageIdleFrames = 600;  // textures unseen for 10 s are let go
constexpr std::uint64_t kTextIdleFrames = 120;   // counters make a new string every frame
constexpr std::uint64_t kScaledIdleFrames = 30;
constexpr int kMaxFontPixels = 1024;
constexpr float kMaxCoordinate = 100000;  // beyond this a triangle is garbage, not art

Uint8 toByte(float v) {
    if (!(v > 0)) return 0;  // also NaN
    if (v >= 1) return 255;
    return Uint8(v * 255.0f + 0.5f);
}

SDL_Color toSdl(const Color& c) { return {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)}; }

bool sane(float v) { return std::isfinite(v) && std::fabs(v) < kMaxCoordinate; }

SDL_BlendMode toSdl(BlendMode mode) {
    return mode == BlendMode::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
}

// Per destination pixel, the source pixels it covers and their share (a box filter), so any
// target size filters down to the logical screen without aliasing.
std::vector<std::vector<std::pair<int, float>>> areaWeights(int from, int to) {
    std::vector<std::vector<std::pair<int, float>>> weights(to);
    const double ratio = double(from) / double(to);
    for (int d = 0; d < to; ++d) {
        const double a = d * ratio, b = (d + 1) * ratio;
        double total = 0;
        for (int s = int(std::floor(a)); s < int(std::ceil(b)) && s < from; ++s) {
            const double w = std::min(b, double(s + 1)) - std::max(a, double(s));
            if (w > 1e-9) {
                weights[d].push_back({s, float(w)});
                total += w;
            }
        }
        for (auto& [s, w] : weights[d]) w = float(w / total);
    }
    return weights;
}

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
            out[x] = Uint8(std::clamp(acc + 0.5f, 0.0f, 255.0f));
        }
    }
    return dst;
}

}  // namespace

std::string findFontFile(const char* pattern) {
    if (!FcInit()) return {};
    std::string file;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    if (!pat) return {};
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    if (match) {
        FcChar8* path = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) {
            std::error_code ec;
            if (std::filesystem::is_regular_file(reinterpret_cast<const char*>(path), ec))
                file = reinterpret_cast<const char*>(path);
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    return file;
}

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, float supersample, bool text)
    : renderer_(renderer), supersample_(supersample) {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    // A four-byte format with alpha, preferably the renderer's first.
    for (Uint32 i = 0; i < info.num_texture_formats; ++i) {
        const Uint32 f = info.texture_formats[i];
        if (SDL_BYTESPERPIXEL(f) == 4 && SDL_ISPIXELFORMAT_ALPHA(f)) {
            nativeFormat_ = f;
            break;
        }
    }
    if (!software_) {
        // Blending on the window gives the target's pixels only in the same eight bits a channel.
        int r = 0, g = 0, b = 0;
        windowTrueColour_ = SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &r) == 0 &&
                            SDL_GL_GetAttribute(SDL_GL_GREEN_SIZE, &g) == 0 &&
                            SDL_GL_GetAttribute(SDL_GL_BLUE_SIZE, &b) == 0 && r == 8 && g == 8 &&
                            b == 8;
    }
    fillsTriangles_ = software_ && nativeFormat_ == SDL_PIXELFORMAT_ARGB8888 &&
                      swtri::linkedSdlMatches();
    if (text) loadFonts();
}

SdlRenderer::~SdlRenderer() {
    deviceReset();
    if (bold_) TTF_CloseFont(bold_);
    if (regular_ && regular_ != bold_) TTF_CloseFont(regular_);
}

void SdlRenderer::loadFonts() {
    const GameFonts fonts = openGameFonts();
    bold_ = fonts.bold;
    regular_ = fonts.regular;
    if (!bold_)
        Log::error(
            "no font found: fontconfig offers no sans-serif font SDL_ttf can open, so "
            "text labels are not drawn");
}

bool SdlRenderer::ensureTarget() {
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    const float fit = std::min(outW / float(kLogicalWidth), outH / float(kLogicalHeight));
    float factor = std::max(1.0f, supersample_ * fit);
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    int maxW = info.max_texture_width > 0 ? info.max_texture_width : kMaxTargetSide;
    int maxH = info.max_texture_height > 0 ? info.max_texture_height : kMaxTargetSide;
    maxH = std::min(maxH, kMaxTargetSide);
    maxW = std::min(maxW, kMaxTargetSide);
    factor = std::min({factor, maxW / float(kLogicalWidth), maxH / float(kLogicalHeight)});
    const int w = int(std::lround(kLogicalWidth * factor));
    const int h = int(std::lround(kLogicalHeight * factor));
    if (target_ && w == targetW_ && h == targetH_) return true;

    if (target_) SDL_DestroyTexture(target_);
    hasFrame_ = false;
    target_ = SDL_CreateTexture(renderer_, nativeFormat_, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!target_) {
        targetW_ = targetH_ = 0;
        Log::error(std::string("cannot draw: no frame texture of ") + std::to_string(w) + "x" +
                   std::to_string(h) + " (SDL: " + SDL_GetError() + ")");
        return false;
    }
    SDL_SetTextureScaleMode(target_, SDL_ScaleModeLinear);
    targetNearest_ = false;
    SDL_SetTextureBlendMode(target_, SDL_BLENDMODE_NONE);
    targetW_ = w;
    targetH_ = h;
    scaleX_ = w / float(kLogicalWidth);
    scaleY_ = h / float(kLogicalHeight);
    return true;
}

namespace {
std::uint64_t signature(const DrawCommand& c);
}  // namespace

void SdlRenderer::render(const DrawList& list) {
    if (draw(list)) present();
}

bool SdlRenderer::draw(const DrawList& list) {
    ++frame_;
    if (!ensureTarget()) {
        windowHeld_ = false;
        return false;
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    const bool hadFrame = hasFrame_;  // the target holds the last frame
    const SDL_Color clear = toSdl(list.clearColor);
    // What lies under the last opaque picture that fills the screen is never seen (the shop
    // covers the game scene): the frame starts there, and on the software renderer, where the
    // picture is copied as a rectangle, without clearing first.
    const std::size_t first = firstVisible(list);
    const std::size_t begin = first == list.commands.size() ? 0 : first;
    // The commands at the start that are the same as last frame's (the background and what
    // stands still on it) come from a copy of their result, made once.
    nowSignatures_.clear();
    nowBoxes_.clear();
    for (std::size_t k = begin; k < list.commands.size(); ++k) {
        const DrawCommand& command = list.commands[k];
        // A picture scaled on the fly and one drawn from its scaled copy may differ in the last
        // bit: what the target holds of it was drawn the same way as it is now.
        const bool copied = software_ && command.texture && clipsExactly(command);
        nowSignatures_.push_back(signature(command) ^ (copied ? 0x9E3779B97F4A7C15ull : 0));
        nowBoxes_.push_back(bounds(command));
    }
    const std::size_t same = samePrefix();
    const bool fromCache = cachedLength_ > 0 && same >= cachedLength_ && cacheValid();
    const bool cacheDue = same >= kMinCachedCommands && (cachedLength_ != same || !cacheValid());
    const std::size_t start = fromCache ? begin + cachedLength_ : begin;
    // When only a few commands changed since the last frame (the shop's turning previews), the
    // target still holds the rest: only the rectangles they cover, now and last frame, are
    // drawn again, each from the copy of the frame's start and the commands that reach into it.
    std::vector<SDL_Rect> patches;
    const bool patch = hadFrame && !cacheDue && begin == lastBegin_ &&
                       list.clearColor == lastClear_ && dirtyRects(list, begin, start, patches);
    if (patch) keepTexturesAlive(list, begin);
    const bool onWindow =
        patch && drawOnWindow(list, begin, start, patches,
                              fromCache ? cachedLength_ : 0, first == list.commands.size(), clear);
    if (!onWindow) {
        if (patch)
            settleWindowFrame();  // the target gets the last frame whole again
        else
            windowFrame_ = false;  // all of it is drawn again
        SDL_SetRenderTarget(renderer_, target_);
    }
    if (onWindow) {
        // Drawn on the window, over the target.
    } else if (patch) {
        for (const SDL_Rect& r : patches)
            drawAgainIn(r, list, begin, start, list.commands.size(), fromCache,
                        first == list.commands.size(), clear);
        clip_.reset();
        SDL_RenderSetClipRect(renderer_, nullptr);
    } else {
        if (first == list.commands.size() || !software_) {
            SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, 255);
            SDL_RenderClear(renderer_);
        }
        if (fromCache) SDL_RenderCopy(renderer_, cache_, nullptr, nullptr);
        for (std::size_t i = start; i < list.commands.size(); ++i) {
            drawCommand(list.commands[i]);
            settleDriver(list.commands[i]);
            if (i + 1 - begin == same && cacheDue) storeCache(same);
        }
    }
    lastBegin_ = begin;
    lastClear_ = list.clearColor;
    std::swap(lastAllSignatures_, nowSignatures_);
    std::swap(lastBoxes_, nowBoxes_);
    if (!onWindow) showTarget();
    hasFrame_ = true;
    // Every frame leaves the whole window showing it.
    windowHeld_ = windowKeeps_ && SDL_GetRendererOutputSize(renderer_, &heldW_, &heldH_) == 0;
    if (frame_ % 60 == 0) evictUnused();
    return true;
}

bool SdlRenderer::showTarget() {
    SDL_SetRenderTarget(renderer_, nullptr);
    // The bars around the letterboxed screen (none when the frame fills the window).
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    float sx = 1, sy = 1;
    SDL_RenderGetScale(renderer_, &sx, &sy);
    if (std::lround(kLogicalWidth * sx) < outW || std::lround(kLogicalHeight * sy) < outH) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
    }
    const bool oneToOne = float(kLogicalWidth) * sx == float(targetW_) &&
                          float(kLogicalHeight) * sy == float(targetH_);
    setTargetFilter(oneToOne);
    SDL_RenderCopy(renderer_, target_, nullptr, nullptr);
    return oneToOne;
}

namespace {
// Rectangles that overlap become one, until none do.
void mergeOverlapping(std::vector<SDL_Rect>& rects) {
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t a = 0; a < rects.size(); ++a)
            for (std::size_t b = a + 1; b < rects.size();)
                if (SDL_HasIntersection(&rects[a], &rects[b])) {
                    SDL_UnionRect(&rects[a], &rects[b], &rects[a]);
                    rects.erase(rects.begin() + long(b));
                    merged = true;
                } else {
                    ++b;
                }
    }
}
}  // namespace

bool SdlRenderer::drawOnWindow(const DrawList& list, std::size_t begin, std::size_t start,
                               const std::vector<SDL_Rect>& patches, std::size_t cached,
                               bool cleared, SDL_Color clear) {
    // With OpenGL ES on a CPU rasteriser at 1:1 a frame in which only a few things changed is
    // drawn on the window itself, over a copy of the target: the target keeps the frame with the
    // frame's unchanged start inside the rectangles where things change, and so stays untouched
    // while they change within them. That saves llvmpipe a pass over the target and the copies
    // into it.
    float sx = 0, sy = 0;
    SDL_RenderGetScale(renderer_, &sx, &sy);
    if (!cpuRasteriser_ || !windowTrueColour_ || scaleX_ != 1 || scaleY_ != 1 || sx != 1 ||
        sy != 1)
        return false;
    const std::pair<std::size_t, bool> base{cached, cleared};
    if (windowFrame_ && base != shownBase_) return false;  // the start under them is another
    std::vector<SDL_Rect> rects = windowFrame_ ? shown_ : std::vector<SDL_Rect>{};
    rects.insert(rects.end(), patches.begin(), patches.end());
    mergeOverlapping(rects);
    long area = 0, changed = 0;
    for (const SDL_Rect& r : rects) area += long(r.w) * r.h;
    for (const SDL_Rect& r : patches) changed += long(r.w) * r.h;
    if (area * 2 > long(targetW_) * targetH_) return false;
    // Rectangles where things no longer change are let go: once they are well beyond what
    // changes lately, this frame is drawn into the target and the next starts afresh.
    recentChange_ = std::max(double(changed), recentChange_ * 0.95);
    if (windowFrame_ && double(area) > 1.5 * recentChange_ + 4096) return false;
    // Each rectangle keeps in the target the frame drawn up to the first command reaching into
    // it that changes (the frame's unchanged start and what stands still on it there, such as a
    // panel under a turning preview): a new rectangle, or one where something under that
    // changed, gets it drawn there again.
    const std::size_t end = list.commands.size();
    auto changedAt = [&](std::size_t i) {
        return nowSignatures_[i - begin] != lastAllSignatures_[i - begin];
    };
    auto reaches = [&](std::size_t i, const SDL_Rect& r) {
        return SDL_HasIntersection(&nowBoxes_[i - begin], &r) ||
               SDL_HasIntersection(&lastBoxes_[i - begin], &r);
    };
    std::vector<std::size_t> depths(rects.size(), end);
    bool switched = false;
    for (std::size_t k = 0; k < rects.size(); ++k) {
        const SDL_Rect& r = rects[k];
        std::size_t depth = end;
        bool known = false;
        if (windowFrame_)
            for (std::size_t o = 0; o < shown_.size(); ++o) {
                if (SDL_RectEquals(&shown_[o], &r)) known = true;
                if (SDL_HasIntersection(&shown_[o], &r)) depth = std::min(depth, shownDepth_[o]);
            }
        // The kept frame there ends before the first command reaching into it that changed.
        std::size_t hit = start;
        while (hit < depth && !(changedAt(hit) && reaches(hit, r))) ++hit;
        const bool valid = known && hit == depth;
        depth = hit;
        depths[k] = depth;
        if (valid) continue;
        if (!switched) SDL_SetRenderTarget(renderer_, target_);
        switched = true;
        drawAgainIn(r, list, begin, start, depth, cached > 0, cleared, clear);
    }
    if (switched) {
        clip_.reset();
        SDL_RenderSetClipRect(renderer_, nullptr);
    }
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    if (windowHeld_ && outW == heldW_ && outH == heldH_) {
        // The window still holds the last frame, which outside these rectangles is the target's:
        // only they are copied (the rest of the copy is most of llvmpipe's work in a frame).
        SDL_SetRenderTarget(renderer_, nullptr);
        setTargetFilter(true);
        for (const SDL_Rect& r : rects) SDL_RenderCopy(renderer_, target_, &r, &r);
    } else {
        showTarget();  // 1:1 at these scales
    }
    // What is drawn over it, kept for a screenshot or a frame that is drawn into the target
    // (assigned in place, so the vertex arrays keep their memory from frame to frame).
    std::size_t kept = 0;
    for (std::size_t i = start; i < end; ++i) {
        const SDL_Rect& box = nowBoxes_[i - begin];
        bool over = false;
        for (std::size_t k = 0; k < rects.size() && !over; ++k)
            over = i >= depths[k] && SDL_HasIntersection(&box, &rects[k]);
        if (!over) continue;
        if (kept < overlay_.size())
            overlay_[kept] = list.commands[i];
        else
            overlay_.push_back(list.commands[i]);
        overlayBoxes_.resize(kept + 1);
        overlayIndex_.resize(kept + 1);
        overlayIndex_[kept] = i;
        overlayBoxes_[kept++] = box;
    }
    overlay_.resize(kept);
    shown_ = std::move(rects);
    shownDepth_ = std::move(depths);
    shownBase_ = base;
    windowFrame_ = true;
    drawOverlay();
    return true;
}

void SdlRenderer::drawAgainIn(const SDL_Rect& r, const DrawList& list, std::size_t begin,
                              std::size_t start, std::size_t end, bool fromCache, bool cleared,
                              SDL_Color clear) {
    SDL_RenderSetClipRect(renderer_, &r);
    clip_ = r;
    if (fromCache) {
        SDL_RenderCopy(renderer_, cache_, &r, &r);
    } else if (cleared) {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, 255);
        SDL_RenderFillRect(renderer_, &r);
    }  // else an opaque picture drawn first covers it all
    for (std::size_t i = start; i < end; ++i)
        if (SDL_HasIntersection(&nowBoxes_[i - begin], &r)) drawCommand(list.commands[i]);
}

void SdlRenderer::drawOverlay() {
    for (std::size_t s = 0; s < shown_.size(); ++s) {
        const SDL_Rect& r = shown_[s];
        SDL_RenderSetClipRect(renderer_, &r);
        clip_ = r;
        for (std::size_t k = 0; k < overlay_.size(); ++k)
            if (overlayIndex_[k] >= shownDepth_[s] && SDL_HasIntersection(&overlayBoxes_[k], &r))
                drawCommand(overlay_[k]);
    }
    clip_.reset();
    SDL_RenderSetClipRect(renderer_, nullptr);
}

void SdlRenderer::settleWindowFrame() {
    if (!windowFrame_) return;
    windowFrame_ = false;
    SDL_SetRenderTarget(renderer_, target_);
    drawOverlay();
    // What follows draws the changed parts again: the driver would hold both at once.
    waitForDriver();
}

void SdlRenderer::setTargetFilter(bool oneToOne) {
    // Copied pixel for pixel, linear filtering samples texel centres and gives the pixels that
    // nearest does, which llvmpipe copies far more cheaply. A scaled copy stays filtered.
    if (targetNearest_ == oneToOne) return;
    SDL_SetTextureScaleMode(target_, oneToOne ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    targetNearest_ = oneToOne;
}

void SdlRenderer::present() { SDL_RenderPresent(renderer_); }

void SdlRenderer::setDriverOnCpu(bool onCpu) {
    cpuRasteriser_ = onCpu && !software_;
    glFinish_ = nullptr;
    if (onCpu && !software_)
        glFinish_ = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFinish"));
}

// llvmpipe sets up every triangle and sorts it into the tiles it touches as it is handed over, and
// keeps all that until the frame is drawn: a frame drawn whole in the shop (its four turning
// previews are a few thousand triangles each) held about 3 MB of it at once. Waiting for the
// driver after every few thousand vertices bounds that; frames drawn again only where they
// changed (nearly all of them) do not wait, so the frame time stays.
void SdlRenderer::settleDriver(const DrawCommand& command) {
    constexpr std::size_t kUnsettledVertices = 6000;
    if (!glFinish_) return;
    unsettledVertices_ += command.vertices.size();
    if (unsettledVertices_ >= kUnsettledVertices) waitForDriver();
}

void SdlRenderer::waitForDriver() {
    if (!glFinish_) return;
    unsettledVertices_ = 0;
    SDL_RenderFlush(renderer_);
    glFinish_();
}

void SdlRenderer::drawCommand(const DrawCommand& command) {
    if (command.kind == DrawCommand::Kind::Text)
        drawText(command.text);
    else
        drawTriangles(command);
}

SDL_BlendMode SdlRenderer::blendMode(const DrawCommand& command, const ImageTexture* entry) {
    bool opaque = command.blend == BlendMode::Alpha && (!entry || entry->opaque);
    const std::size_t count = command.vertices.size() / 3 * 3;
    for (std::size_t i = 0; i < count && opaque; ++i) opaque = command.vertices[i].color.a >= 1;
    // Opaque triangles skip blending: the same pixels, and SDL's software rasterizer blends
    // through a scratch surface per triangle, which made a spinner cost tens of milliseconds.
    return opaque ? SDL_BLENDMODE_NONE : toSdl(command.blend);
}

void SdlRenderer::drawTriangles(const DrawCommand& command) {
    const std::size_t count = command.vertices.size() / 3 * 3;
    if (count == 0) return;
    SDL_Texture* texture = nullptr;
    const ImageTexture* entry = nullptr;
    if (command.texture) {
        entry = imageTexture(command.texture);
        if (!entry) return;
        texture = entry->texture;
    }
    const SDL_BlendMode mode = blendMode(command, entry);
    const bool opaque = mode == SDL_BLENDMODE_NONE;
    if (software_ && count == 6 && drawQuad(command, entry, mode)) return;
    // On the software renderer a mesh with a fading outline is drawn in runs, in its order:
    // its opaque triangles unblended, only the band's blended.
    const bool runs = software_ && !opaque && command.blend == BlendMode::Alpha &&
                      (!entry || entry->opaque);
    auto triangleOpaque = [&](std::size_t i) {
        const DrawVertex* v = &command.vertices[i];
        return v[0].color.a >= 1 && v[1].color.a >= 1 && v[2].color.a >= 1;
    };
    if (!texture && (opaque || runs) && fillTriangles(command, runs, triangleOpaque)) return;
    glowBands_.clear();
    if (cpuRasteriser_ && !wholeGlows_ && mode == SDL_BLENDMODE_ADD && entry && count == 6)
        shownGlowBands(command, *entry, glowBands_);
    auto flush = [&](SDL_BlendMode m) {
        if (scratch_.empty()) return;
        if (texture)
            SDL_SetTextureBlendMode(texture, m);
        else
            SDL_SetRenderDrawBlendMode(renderer_, m);
        if (glowBands_.empty()) {
            SDL_RenderGeometry(renderer_, texture, scratch_.data(), int(scratch_.size()), nullptr,
                               0);
        } else {
            // The same triangles under each band's scissor: each pixel is drawn as it would be
            // whole.
            for (const SDL_Rect& band : glowBands_) {
                SDL_Rect r = band;
                if (clip_ && !SDL_IntersectRect(&band, &*clip_, &r)) continue;
                if (r.w <= 0 || r.h <= 0) continue;
                SDL_RenderSetClipRect(renderer_, &r);
                SDL_RenderGeometry(renderer_, texture, scratch_.data(), int(scratch_.size()),
                                   nullptr, 0);
            }
            SDL_RenderSetClipRect(renderer_, clip_ ? &*clip_ : nullptr);
        }
        scratch_.clear();
    };
    scratch_.clear();
    bool runOpaque = runs && triangleOpaque(0);
    for (std::size_t i = 0; i < count; i += 3) {
        const DrawVertex* v = &command.vertices[i];
        if (!sane(v[0].x) || !sane(v[0].y) || !sane(v[1].x) || !sane(v[1].y) || !sane(v[2].x) ||
            !sane(v[2].y))
            continue;
        if (runs && triangleOpaque(i) != runOpaque) {
            flush(runOpaque ? SDL_BLENDMODE_NONE : mode);
            runOpaque = !runOpaque;
        }
        for (int k = 0; k < 3; ++k)
            scratch_.push_back(
                {{v[k].x * scaleX_, v[k].y * scaleY_},
                 toSdl(v[k].color),
                 {std::isfinite(v[k].u) ? v[k].u : 0, std::isfinite(v[k].v) ? v[k].v : 0}});
    }
    flush(runs && runOpaque ? SDL_BLENDMODE_NONE : mode);
}

template <class Opaque>
bool SdlRenderer::fillTriangles(const DrawCommand& command, bool runs,
                                const Opaque& triangleOpaque) {
    if (!fillsTriangles_) return false;
    const std::size_t count = command.vertices.size() / 3 * 3;
    scratch_.clear();
    blends_.clear();
    scratch_.reserve(count);
    for (std::size_t i = 0; i < count; i += 3) {
        const DrawVertex* v = &command.vertices[i];
        if (!sane(v[0].x) || !sane(v[0].y) || !sane(v[1].x) || !sane(v[1].y) || !sane(v[2].x) ||
            !sane(v[2].y))
            continue;
        for (int k = 0; k < 3; ++k)
            scratch_.push_back({{v[k].x * scaleX_, v[k].y * scaleY_}, toSdl(v[k].color), {0, 0}});
        blends_.push_back(runs && !triangleOpaque(i));
    }
    const SDL_Rect clip = clip_ ? *clip_ : SDL_Rect{0, 0, targetW_, targetH_};
    SDL_Rect area;
    if (!swtri::drawnOneByOne(scratch_.data(), scratch_.size(), clip, area)) return false;
    if (area.w <= 0 || area.h <= 0) return true;  // SDL would draw no pixel of them either
    // The pixels under them, read back (which draws what is queued before), filled, put back.
    fillPixels_.resize(std::size_t(area.w) * std::size_t(area.h));
    if (SDL_RenderReadPixels(renderer_, &area, SDL_PIXELFORMAT_ARGB8888, fillPixels_.data(),
                             area.w * 4) != 0)
        return false;
    for (std::size_t t = 0; t < blends_.size(); ++t)
        swtri::fill(fillPixels_.data(), area.w, area, clip, &scratch_[t * 3], blends_[t]);
    return SDL_UpdateTexture(target_, &area, fillPixels_.data(), area.w * 4) == 0;
}

namespace {
// Two triangles that tile an axis-aligned rectangle, one colour, u following x and v following
// y (either way round): what SDL's software renderer can copy as a rectangle.
struct Quad {
    float x0, y0, x1, y1;  // logical pixels
    float u0, v0, u1, v1;  // at x0/y0 and x1/y1; a mirrored picture has u0 > u1
    Color color;
};

bool asQuad(const std::vector<DrawVertex>& v, Quad& q) {
    constexpr float eps = 1e-3f;
    auto same = [](float a, float b) { return std::fabs(a - b) <= eps; };
    for (const DrawVertex& p : v)
        if (!sane(p.x) || !sane(p.y) || !std::isfinite(p.u) || !std::isfinite(p.v)) return false;
    q.x0 = q.x1 = v[0].x;
    q.y0 = q.y1 = v[0].y;
    for (const DrawVertex& p : v) {
        q.x0 = std::min(q.x0, p.x), q.x1 = std::max(q.x1, p.x);
        q.y0 = std::min(q.y0, p.y), q.y1 = std::max(q.y1, p.y);
    }
    if (q.x1 - q.x0 < eps || q.y1 - q.y0 < eps) return false;
    int corner[6];
    bool seenU[2] = {false, false}, seenV[2] = {false, false};
    for (int i = 0; i < 6; ++i) {
        const DrawVertex& p = v[i];
        const bool right = same(p.x, q.x1), bottom = same(p.y, q.y1);
        if ((!right && !same(p.x, q.x0)) || (!bottom && !same(p.y, q.y0))) return false;
        if (!(p.color == v[0].color)) return false;
        corner[i] = int(right) | int(bottom) << 1;
        float& u = right ? q.u1 : q.u0;
        float& w = bottom ? q.v1 : q.v0;
        if (seenU[right] && !same(u, p.u)) return false;
        if (seenV[bottom] && !same(w, p.v)) return false;
        u = p.u, w = p.v;
        seenU[right] = seenV[bottom] = true;
    }
    // Each triangle has three different corners and they share a diagonal.
    auto mask = [&](int t) {
        return (1 << corner[t * 3]) | (1 << corner[t * 3 + 1]) | (1 << corner[t * 3 + 2]);
    };
    const int a = mask(0), b = mask(1);
    if (__builtin_popcount(a) != 3 || __builtin_popcount(b) != 3 || (a | b) != 0xF) return false;
    const int shared = a & b;
    if (shared != 0b1001 && shared != 0b0110) return false;
    q.color = v[0].color;
    return q.u0 != q.u1 && q.v0 != q.v1;
}
}  // namespace

namespace {
// Whole target pixels, rounded the same way at shared edges.
SDL_Rect targetRect(const Quad& q, float sx, float sy) {
    const int x = int(std::lround(q.x0 * sx)), y = int(std::lround(q.y0 * sy));
    return {x, y, int(std::lround(q.x1 * sx)) - x, int(std::lround(q.y1 * sy)) - y};
}

constexpr std::uint32_t kUntinted = 0xFFFFFFFFu;
// The tint a picture's scaled copy carries, packed: a blended picture's copy carries its tint
// too, since SDL blends an untinted picture on a fast path, a tinted one per pixel through its
// generic one.
std::uint32_t scaledTint(SDL_BlendMode mode, SDL_Color c) {
    if (mode != SDL_BLENDMODE_BLEND) return kUntinted;
    return std::uint32_t(c.r) << 24 | std::uint32_t(c.g) << 16 | std::uint32_t(c.b) << 8 | c.a;
}
}  // namespace

namespace {
// Eight bytes at a time, a long run of them in four independent lanes (a preview's mesh is 190 kB
// of vertices a frame, which one chain of multiplications reads at a quarter of the speed).
std::uint64_t mix(std::uint64_t h, const void* data, std::size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    auto step = [](std::uint64_t& lane, std::uint64_t word) {
        lane = (lane ^ word) * 0x9E3779B97F4A7C15ull;
        lane ^= lane >> 29;
    };
    auto word = [p](std::size_t at) {
        std::uint64_t w;
        std::memcpy(&w, p + at, 8);
        return w;
    };
    std::size_t i = 0;
    if (bytes >= 64) {
        std::uint64_t lanes[4] = {h, h ^ 0x243F6A8885A308D3ull, h ^ 0x13198A2E03707344ull,
                                  h ^ 0xA4093822299F31D0ull};
        for (; i + 32 <= bytes; i += 32)
            for (int k = 0; k < 4; ++k) step(lanes[k], word(i + 8 * std::size_t(k)));
        for (std::uint64_t lane : lanes) step(h, lane);
    }
    for (; i + 8 <= bytes; i += 8) step(h, word(i));
    std::uint64_t rest = bytes;  // the length too, so that trailing zeros count
    for (; i < bytes; ++i) rest = rest << 8 | p[i];
    step(h, rest);
    return h;
}
template <class T>
std::uint64_t mixValue(std::uint64_t h, const T& v) {
    return mix(h, &v, sizeof v);
}

// Everything that decides the pixels a command draws.
std::uint64_t signature(const DrawCommand& c) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    h = mixValue(h, int(c.kind));
    h = mixValue(h, int(c.blend));
    h = mixValue(h, c.texture ? c.texture->id.value() : ~std::uint64_t(0));
    h = mixValue(h, static_cast<const void*>(c.texture.get()));
    if (c.kind == DrawCommand::Kind::Text) {
        const TextDraw& t = c.text;
        h = mix(h, t.text.data(), t.text.size());
        const float f[] = {t.x, t.y, t.width, t.height, t.size, t.rotation,
                           t.color.r, t.color.g, t.color.b, t.color.a};
        h = mix(h, f, sizeof f);
        h = mixValue(h, int(t.align));
        h = mixValue(h, t.bold);
    } else {
        h = mix(h, c.vertices.data(), c.vertices.size() * sizeof(DrawVertex));
    }
    return h;
}
}  // namespace

std::size_t SdlRenderer::samePrefix() {
    std::vector<std::uint64_t> now(
        nowSignatures_.begin(),
        nowSignatures_.begin() + long(std::min(nowSignatures_.size(), kMaxCachedCommands)));
    std::size_t same = 0;
    while (same < now.size() && same < lastSignatures_.size() && now[same] == lastSignatures_[same])
        ++same;
    // The cache holds the commands it was made of: shorter agreement makes it useless.
    if (cachedLength_ > 0 &&
        !std::equal(cachedSignatures_.begin(), cachedSignatures_.end(), now.begin(),
                    now.begin() + long(std::min(now.size(), cachedSignatures_.size()))))
        cachedLength_ = 0;
    if (cachedLength_ > now.size()) cachedLength_ = 0;
    lastSignatures_ = std::move(now);
    // While the cache still agrees, it counts as agreeing with last frame too.
    return std::max(same, cachedLength_);
}

SDL_Rect SdlRenderer::bounds(const DrawCommand& command) {
    // In target pixels, one more all round for filtering and rounding.
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    auto add = [&](float x, float y) {
        if (!sane(x) || !sane(y)) return;  // such triangles are not drawn
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    };
    if (command.kind == DrawCommand::Kind::Text) {
        SDL_Vertex quad[6];
        if (textQuad(command.text, quad))
            for (const SDL_Vertex& v : quad) add(v.position.x, v.position.y);
    } else {
        for (const DrawVertex& v : command.vertices) add(v.x * scaleX_, v.y * scaleY_);
    }
    if (x1 < x0 || y1 < y0) return {0, 0, 0, 0};
    const int left = int(std::floor(x0)) - 1, top = int(std::floor(y0)) - 1;
    return {left, top, int(std::ceil(x1)) + 1 - left, int(std::ceil(y1)) + 1 - top};
}

bool SdlRenderer::clipsExactly(const DrawCommand& command) {
    // SDL clips geometry and fills pixel by pixel and a 1:1 copy texel by texel, but a scaled
    // copy that is clipped starts its sampling elsewhere, and SDL may turn a picture's or a
    // label's triangles into such a copy.
    if (!software_) return true;  // a GL scissor clips every pixel exactly
    if (command.kind == DrawCommand::Kind::Text) return labelCopiedOneToOne(command.text);
    if (!command.texture) return true;
    Quad q;
    if (command.vertices.size() != 6 || !asQuad(command.vertices, q)) return false;
    const ImageTexture* entry = imageTexture(command.texture);
    if (!entry || entry->white) return true;  // nothing drawn, or a filled rectangle
    const auto image = entry->image.lock();
    if (!image) return false;
    // A mirrored picture is turned and scaled into a scratch surface first, which is copied 1:1.
    const bool flip = q.u0 > q.u1 || q.v0 > q.v1;
    if (q.u0 > q.u1) std::swap(q.u0, q.u1);
    if (q.v0 > q.v1) std::swap(q.v0, q.v1);
    const SDL_Rect dst = targetRect(q, scaleX_, scaleY_);
    const bool whole = q.u0 <= 1e-4f && q.v0 <= 1e-4f && q.u1 >= 1 - 1e-4f && q.v1 >= 1 - 1e-4f;
    if (flip) return true;
    if (!whole) {
        const int sx = int(std::lround(std::max(0.0f, q.u0) * image->width));
        const int sy = int(std::lround(std::max(0.0f, q.v0) * image->height));
        return int(std::lround(std::min(1.0f, q.u1) * image->width)) - sx == dst.w &&
               int(std::lround(std::min(1.0f, q.v1) * image->height)) - sy == dst.h;
    }
    if (dst.w == image->width && dst.h == image->height) return true;
    // Drawn from its scaled copy, if it has one by now.
    const SDL_BlendMode mode = blendMode(command, entry);
    auto it = scaled_.find({image->id.value(), dst.w, dst.h, scaledTint(mode, toSdl(q.color))});
    return it != scaled_.end() && it->second.texture && it->second.source == entry->texture;
}

bool SdlRenderer::labelCopiedOneToOne(const TextDraw& text) {
    SDL_Vertex quad[6];
    const TextTexture* tt = textQuad(text, quad);
    if (!tt) return true;  // nothing drawn
    // The two triangles of a level label make an axis-aligned rectangle of one colour, which
    // SDL copies as a rectangle of the width and height it truncates to: 1:1 when those are the
    // texture's.
    const SDL_FPoint a = quad[0].position, b = quad[1].position, d = quad[2].position,
                     e = quad[5].position;
    if (!(a.y == b.y && a.x == e.x && b.x == d.x && d.y == e.y && a.x < b.x && a.y < e.y))
        return false;
    return int(d.x - a.x) == tt->width && int(d.y - a.y) == tt->height;
}

bool SdlRenderer::dirtyRects(const DrawList& list, std::size_t begin, std::size_t start,
                             std::vector<SDL_Rect>& rects) {
    if (lastAllSignatures_.size() != nowSignatures_.size()) return false;
    const SDL_Rect screen{0, 0, targetW_, targetH_};
    // On a CPU rasteriser a rectangle that grows is drawn again in the target, a pass of its
    // own over all of llvmpipe's threads, and the box of a turning picture grows by a pixel or
    // two a frame: there the rectangles reach out to a grid of 16 pixels, so they grow seldom.
    const int grid = cpuRasteriser_ ? 16 : 1;
    auto add = [&](const SDL_Rect& box) {
        SDL_Rect r;
        if (!SDL_IntersectRect(&box, &screen, &r)) return;
        const int x0 = r.x / grid * grid, y0 = r.y / grid * grid;
        const SDL_Rect snapped{x0, y0, (r.x + r.w + grid - 1) / grid * grid - x0,
                               (r.y + r.h + grid - 1) / grid * grid - y0};
        if (SDL_IntersectRect(&snapped, &screen, &r)) rects.push_back(r);
    };
    for (std::size_t k = 0; k < nowSignatures_.size(); ++k)
        if (nowSignatures_[k] != lastAllSignatures_[k]) {
            add(nowBoxes_[k]);
            add(lastBoxes_[k]);
        }
    // Rectangles that overlap become one (a pixel is drawn once); a command that would not
    // clip exactly is drawn whole, so its rectangle grows around it.
    for (bool grew = true; grew;) {
        const std::size_t before = rects.size();
        mergeOverlapping(rects);
        grew = rects.size() != before;
        for (SDL_Rect& r : rects)
            for (std::size_t i = start; i < list.commands.size(); ++i) {
                const SDL_Rect& box = nowBoxes_[i - begin];
                SDL_Rect both;
                if (!SDL_IntersectRect(&box, &r, &both) || SDL_RectEquals(&both, &box) ||
                    clipsExactly(list.commands[i]))
                    continue;
                SDL_Rect whole;
                if (!SDL_IntersectRect(&box, &screen, &whole)) continue;
                SDL_Rect grown;
                SDL_UnionRect(&r, &whole, &grown);
                if (SDL_RectEquals(&grown, &r)) continue;
                r = grown;
                grew = true;
            }
    }
    // Past half of the screen, drawing it all is as cheap.
    long area = 0;
    for (const SDL_Rect& r : rects) area += long(r.w) * r.h;
    return area * 2 <= long(targetW_) * targetH_;
}

void SdlRenderer::keepTexturesAlive(const DrawList& list, std::size_t begin) {
    // Pictures still on screen but not drawn again this frame stay uploaded.
    for (std::size_t i = begin; i < list.commands.size(); ++i)
        if (const ImagePtr& image = list.commands[i].texture) {
            auto it = images_.find(image->id.value());
            if (it != images_.end()) it->second.lastFrame = frame_;
        }
}

bool SdlRenderer::cacheValid() const {
    return cache_ && cacheW_ == targetW_ && cacheH_ == targetH_;
}

void SdlRenderer::storeCache(std::size_t length) {
    if (!cacheValid()) {
        if (cache_) SDL_DestroyTexture(cache_);
        cache_ = SDL_CreateTexture(renderer_, nativeFormat_, SDL_TEXTUREACCESS_TARGET, targetW_,
                                   targetH_);
        cacheW_ = targetW_;
        cacheH_ = targetH_;
        cachedLength_ = 0;
        if (!cache_) return;  // no cache: every frame draws everything, as before
        SDL_SetTextureBlendMode(cache_, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(cache_, SDL_ScaleModeNearest);
    }
    SDL_SetRenderTarget(renderer_, cache_);
    SDL_RenderCopy(renderer_, target_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, target_);
    cachedLength_ = length;
    cachedSignatures_.assign(lastSignatures_.begin(), lastSignatures_.begin() + long(length));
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

std::size_t SdlRenderer::firstVisible(const DrawList& list) {
    for (std::size_t i = list.commands.size(); i-- > 0;) {
        const DrawCommand& c = list.commands[i];
        if (c.kind != DrawCommand::Kind::Triangles || c.blend != BlendMode::Alpha ||
            c.vertices.size() != 6 || !c.texture)
            continue;
        Quad q;
        if (!asQuad(c.vertices, q) || q.color.a < 1) continue;
        if (q.x0 > 0 || q.y0 > 0 || q.x1 < float(kLogicalWidth) || q.y1 < float(kLogicalHeight))
            continue;
        // Only a picture of the whole texture, opaque in every texel, hides everything.
        if (std::min(q.u0, q.u1) > 1e-4f || std::min(q.v0, q.v1) > 1e-4f ||
            std::max(q.u0, q.u1) < 1 - 1e-4f || std::max(q.v0, q.v1) < 1 - 1e-4f)
            continue;
        const ImageTexture* entry = imageTexture(c.texture);
        if (entry && entry->opaque) return i;
    }
    return list.commands.size();
}

bool SdlRenderer::drawQuad(const DrawCommand& command, const ImageTexture* entry,
                           SDL_BlendMode mode) {
    Quad q;
    if (!asQuad(command.vertices, q)) return false;
    if (entry && entry->white) entry = nullptr;  // a white picture tinted is a filled rectangle
    const SDL_Color c = toSdl(q.color);
    const SDL_Rect dst = targetRect(q, scaleX_, scaleY_);
    if (dst.w <= 0 || dst.h <= 0) return true;
    if (!entry) {
        // SDL 2.26 draws a one-colour quad as a rectangle but blends it even when asked to add;
        // its filled rectangle adds correctly.
        SDL_SetRenderDrawBlendMode(renderer_, mode);
        SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
        SDL_RenderFillRect(renderer_, &dst);
        return true;
    }
    SDL_Texture* texture = entry->texture;
    const auto image = entry->image.lock();
    const int flip =
        (q.u0 > q.u1 ? SDL_FLIP_HORIZONTAL : 0) | (q.v0 > q.v1 ? SDL_FLIP_VERTICAL : 0);
    if (q.u0 > q.u1) std::swap(q.u0, q.u1);
    if (q.v0 > q.v1) std::swap(q.v0, q.v1);
    const bool whole = q.u0 <= 1e-4f && q.v0 <= 1e-4f && q.u1 >= 1 - 1e-4f && q.v1 >= 1 - 1e-4f;
    bool tinted = false;  // drawn from a copy that carries the tint
    SDL_Rect src{0, 0, image->width, image->height};
    if (!whole) {
        src.x = int(std::lround(std::max(0.0f, q.u0) * image->width));
        src.y = int(std::lround(std::max(0.0f, q.v0) * image->height));
        src.w = int(std::lround(std::min(1.0f, q.u1) * image->width)) - src.x;
        src.h = int(std::lround(std::min(1.0f, q.v1) * image->height)) - src.y;
        if (src.w <= 0 || src.h <= 0) return false;
    } else if (dst.w != image->width || dst.h != image->height) {
        const std::uint32_t tint = scaledTint(mode, c);
        if (SDL_Texture* scaled = scaledTexture(image->id.value(), texture, dst.w, dst.h, tint)) {
            texture = scaled;
            src = {0, 0, dst.w, dst.h};
            tinted = tint != kUntinted;
        }
    }
    SDL_SetTextureBlendMode(texture, mode);
    SDL_SetTextureColorMod(texture, tinted ? 255 : c.r, tinted ? 255 : c.g, tinted ? 255 : c.b);
    SDL_SetTextureAlphaMod(texture, tinted ? 255 : c.a);
    if (mode == SDL_BLENDMODE_ADD && whole && !flip && src.w == dst.w && src.h == dst.h) {
        // An added glow adds nothing where its texels, faded by the alpha, round to zero (SDL
        // works in whole 1/255 steps): its empty corners and rim are not drawn at all.
        const std::vector<std::uint8_t>& tiles = glowTiles(*image, dst.w, dst.h);
        const int across = (dst.w + kGlowTile - 1) / kGlowTile;
        auto shows = [&](int tx, int ty) {
            return int(tiles[std::size_t(ty * across + tx)]) * c.a >= 255;
        };
        for (int ty = 0; ty * kGlowTile < dst.h; ++ty)
            for (int tx = 0; tx < across;) {  // one copy per run of tiles that show
                if (!shows(tx, ty)) {
                    ++tx;
                    continue;
                }
                int end = tx + 1;
                while (end < across && shows(end, ty)) ++end;
                const int x = tx * kGlowTile, y = ty * kGlowTile;
                const SDL_Rect s{x, y, std::min(end * kGlowTile, dst.w) - x,
                                 std::min(kGlowTile, dst.h - y)};
                const SDL_Rect d{dst.x + s.x, dst.y + s.y, s.w, s.h};
                SDL_RenderCopy(renderer_, texture, &s, &d);
                tx = end;
            }
    } else if (mode == SDL_BLENDMODE_BLEND && c.a == 255 && whole && !flip && src.w == dst.w &&
               src.h == dst.h && entry->inside.w > 0) {
        // A panel with soft edges: its opaque inside is copied without blending (the same
        // pixels at full alpha), only the edges around it are blended.
        const float fx = float(dst.w) / float(image->width), fy = float(dst.h) / float(image->height);
        const SDL_Rect& in = entry->inside;  // texels; one more texel of margin for filtering
        const int x0 = int(std::ceil(float(in.x + 1) * fx)), x1 = int(std::floor(float(in.x + in.w - 1) * fx));
        const int y0 = int(std::ceil(float(in.y + 1) * fy)), y1 = int(std::floor(float(in.y + in.h - 1) * fy));
        auto copy = [&](int x, int y, int w, int h) {
            if (w <= 0 || h <= 0) return;
            const SDL_Rect s{x, y, w, h}, d{dst.x + x, dst.y + y, w, h};
            SDL_RenderCopy(renderer_, texture, &s, &d);
        };
        if (x1 - x0 > 0 && y1 - y0 > 0) {
            copy(0, 0, dst.w, y0);
            copy(0, y1, dst.w, dst.h - y1);
            copy(0, y0, x0, y1 - y0);
            copy(x1, y0, dst.w - x1, y1 - y0);
            SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
            copy(x0, y0, x1 - x0, y1 - y0);
        } else {
            SDL_RenderCopy(renderer_, texture, &src, &dst);
        }
    } else if (flip)
        SDL_RenderCopyEx(renderer_, texture, &src, &dst, 0, nullptr, SDL_RendererFlip(flip));
    else
        SDL_RenderCopy(renderer_, texture, &src, &dst);
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
    return true;
}

void SdlRenderer::shownGlowBands(const DrawCommand& command, const ImageTexture& entry,
                                 std::vector<SDL_Rect>& bands) {
    // An added glow changes a pixel only where its texels' alpha, faded by the glow's, comes to
    // half of 1/255 or more: llvmpipe adds in whole 1/255 steps of the faded alpha, as SDL's
    // software renderer does. So it is drawn only in bands over the tiles where it can (its
    // empty corners and, as it fades, more of its rim are left out), the whole quad under each
    // band's scissor. No band: drawn whole; one empty band: nothing to draw.
    Quad q;
    if (!asQuad(command.vertices, q) || q.u0 > q.u1 || q.v0 > q.v1) return;
    if (q.u0 > 1e-4f || q.v0 > 1e-4f || q.u1 < 1 - 1e-4f || q.v1 < 1 - 1e-4f) return;
    const auto image = entry.image.lock();
    if (!image) return;
    const SDL_Rect dst = targetRect(q, scaleX_, scaleY_);
    if (dst.w < 4 * kGlowTile || dst.h < 4 * kGlowTile) return;
    const int alpha = toSdl(q.color).a;
    const std::vector<std::uint8_t>& tiles = glowTiles(*image, dst.w, dst.h);
    const int across = (dst.w + kGlowTile - 1) / kGlowTile;
    const int down = (dst.h + kGlowTile - 1) / kGlowTile;
    auto shows = [&](int tx, int ty) {
        return int(tiles[std::size_t(ty * across + tx)]) * alpha > 120;  // 127.5 less a margin
    };
    long area = 0;
    // A band: rows of tiles [top, bottom) whose shown tiles lie in columns [first, last]. Each
    // pixel row belongs to one band, and a band takes one pixel more where no band adjoins it:
    // the quad lies within half a pixel of its rounded rectangle.
    int top = -1, first = 0, last = 0, lastBottom = -1;
    auto close = [&](int bottom) {
        if (top < 0) return;
        const int x0 = first * kGlowTile - 1, x1 = std::min((last + 1) * kGlowTile, dst.w) + 1;
        const int y0 = top * kGlowTile - (top == lastBottom ? 0 : 1);
        const int y1 = std::min(bottom * kGlowTile, dst.h);
        bands.push_back({dst.x + x0, dst.y + y0, x1 - x0, y1 - y0});
        area += long(x1 - x0) * (y1 - y0);
        lastBottom = bottom;
        top = -1;
    };
    for (int ty = 0; ty < down; ++ty) {
        int a = 0;
        while (a < across && !shows(a, ty)) ++a;
        if (a == across) {
            close(ty);
            continue;
        }
        int b = across - 1;
        while (!shows(b, ty)) --b;
        // Rows whose ends differ by a tile at most share a band (fewer draws).
        if (top >= 0 && std::abs(a - first) <= 1 && std::abs(b - last) <= 1) {
            first = std::min(first, a), last = std::max(last, b);
            continue;
        }
        close(ty);
        top = ty, first = a, last = b;
    }
    close(down);
    // The bottom pixel more of each band that no band follows at once.
    for (std::size_t k = 0; k < bands.size(); ++k)
        if (k + 1 == bands.size() || bands[k + 1].y != bands[k].y + bands[k].h) ++bands[k].h;
    if (bands.empty())
        bands.push_back({0, 0, 0, 0});
    else if (area * 10 >= long(dst.w) * dst.h * 9)
        bands.clear();  // nearly all of it: one draw
}

// Copies made from a texture that goes away (its address may come back for another picture).
const std::vector<std::uint8_t>& SdlRenderer::glowTiles(const Image& image, int w, int h) {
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
            const int x1 = std::min(image.width - 1, int(std::ceil(float((tx + 1) * kGlowTile) * sx)) + 1);
            const int y0 = std::max(0, int(std::floor(float(ty * kGlowTile) * sy)) - 1);
            const int y1 = std::min(image.height - 1, int(std::ceil(float((ty + 1) * kGlowTile) * sy)) + 1);
            std::uint8_t most = 0;
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) most = std::max(most, image.pixel(x, y)[3]);
            tiles[std::size_t(ty * across + tx)] = most;
        }
    return tiles;
}

void SdlRenderer::dropScaled(SDL_Texture* source) {
    for (auto it = scaled_.begin(); it != scaled_.end();) {
        if (it->second.source == source) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = scaled_.erase(it);
        } else {
            ++it;
        }
    }
}

SDL_Texture* SdlRenderer::scaledTexture(std::uint64_t id, SDL_Texture* source, int w, int h,
                                        std::uint32_t packed) {
    // Only a size asked for in three frames running is worth a copy: a quad being tweened
    // changes size every frame and is scaled on the fly, and what stands still at the start of
    // the frame is drawn twice and then kept with the frame's unchanged start (a copy of the
    // shop's full-screen layers would only take memory).
    auto& entry = scaled_[{id, w, h, packed}];
    if (entry.lastFrame + 1 == frame_)
        ++entry.streak;
    else if (entry.lastFrame != frame_)
        entry.streak = 1;
    const bool steady = entry.streak >= 3;
    entry.lastFrame = frame_;
    if (entry.texture && entry.source == source) return entry.texture;
    if (entry.texture) SDL_DestroyTexture(entry.texture);
    entry.texture = nullptr;
    entry.source = source;
    if (!steady) return nullptr;
    entry.texture = SDL_CreateTexture(renderer_, nativeFormat_, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!entry.texture) return nullptr;
    SDL_SetRenderTarget(renderer_, entry.texture);
    SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(source, Uint8(packed >> 24), Uint8(packed >> 16), Uint8(packed >> 8));
    SDL_SetTextureAlphaMod(source, Uint8(packed));
    SDL_RenderCopy(renderer_, source, nullptr, nullptr);
    SDL_SetTextureColorMod(source, 255, 255, 255);
    SDL_SetTextureAlphaMod(source, 255);
    SDL_SetRenderTarget(renderer_, target_);
    if (clip_) SDL_RenderSetClipRect(renderer_, &*clip_);  // a new target drops the clip
    return entry.texture;
}

const SdlRenderer::ImageTexture* SdlRenderer::imageTexture(const ImagePtr& image) {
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
    SDL_Texture* texture = SDL_CreateTexture(renderer_, nativeFormat_, SDL_TEXTUREACCESS_STATIC,
                                             image->width, image->height);
    if (!texture) return fail(std::string("SDL: ") + SDL_GetError());
    if (nativeFormat_ == SDL_PIXELFORMAT_RGBA32) {
        SDL_UpdateTexture(texture, nullptr, rgba.data(), image->width * 4);
    } else {
        std::vector<std::uint8_t> converted(std::size_t(image->width) * image->height * 4);
        SDL_ConvertPixels(image->width, image->height, SDL_PIXELFORMAT_RGBA32, rgba.data(),
                          image->width * 4, nativeFormat_, converted.data(), image->width * 4);
        SDL_UpdateTexture(texture, nullptr, converted.data(), image->width * 4);
    }
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    bool opaque = true, white = true;
    const std::size_t bytes = std::size_t(image->width) * image->height * 4;
    for (std::size_t i = 3; i < bytes && opaque; i += 4) opaque = rgba[i] == 255;
    for (std::size_t i = 0; i < bytes && white; ++i) white = rgba[i] == 255;
    const SDL_Rect inside = opaque ? SDL_Rect{0, 0, 0, 0} : opaqueInside(*image);
    // The texture is the picture (with SDL's software renderer and on a CPU rasteriser, in our
    // own memory too): a picture the kit can make again lets our copy go. The few that are drawn
    // as added glows on the software renderer get theirs back when their texels are looked at.
    const bool letGo = image->letPixelsGo();
    return &(images_[image->id.value()] = {texture, opaque, white, inside, image, frame_, letGo});
}

const SdlRenderer::TextTexture* SdlRenderer::textTexture(const TextDraw& text, int pixelSize) {
    const bool multiline = text.text.find('\n') != std::string::npos;
    TextKey key{text.text, pixelSize, text.bold, multiline ? int(text.align) : -1};
    auto it = texts_.find(key);
    if (it != texts_.end()) {
        it->second.lastFrame = frame_;
        return it->second.texture ? &it->second : nullptr;
    }
    TTF_Font* font = text.bold ? bold_ : regular_;
    TextTexture entry;
    entry.lastFrame = frame_;
    // White glyphs, tinted by the vertex colour when drawn: a fading label reuses its texture.
    const SDL_Color white{255, 255, 255, 255};
    SDL_Surface* surface = nullptr;
    if (TTF_SetFontSize(font, pixelSize) == 0) {
        if (multiline) {
            TTF_SetFontWrappedAlign(font, text.align == TextAlign::Left ? TTF_WRAPPED_ALIGN_LEFT
                                          : text.align == TextAlign::Right
                                              ? TTF_WRAPPED_ALIGN_RIGHT
                                              : TTF_WRAPPED_ALIGN_CENTER);
            surface = TTF_RenderUTF8_Blended_Wrapped(font, text.text.c_str(), white, 0);
        } else {
            surface = TTF_RenderUTF8_Blended(font, text.text.c_str(), white);
        }
    }
    if (surface) {
        entry.texture = SDL_CreateTextureFromSurface(renderer_, surface);
        entry.width = surface->w;
        entry.height = surface->h;
        SDL_FreeSurface(surface);
        if (entry.texture) SDL_SetTextureScaleMode(entry.texture, SDL_ScaleModeLinear);
    }
    // A string that cannot be drawn (only blanks, too large) is remembered as nothing to draw.
    auto& stored = texts_[key] = entry;
    return stored.texture ? &stored : nullptr;
}

const SdlRenderer::TextTexture* SdlRenderer::textQuad(const TextDraw& text, SDL_Vertex quad[6]) {
    if (!bold_ || text.text.empty()) return nullptr;
    if (!std::isfinite(text.size) || text.size <= 0 || !sane(text.x) || !sane(text.y)) return nullptr;
    const int pixelSize = std::clamp(int(std::lround(text.size * scaleY_)), 1, kMaxFontPixels);
    const TextTexture* tt = textTexture(text, pixelSize);
    if (!tt) return nullptr;
    const float w = tt->width / scaleX_, h = tt->height / scaleY_;
    const float boxW = std::isfinite(text.width) ? text.width : 0;
    float left = -w / 2;
    if (text.align == TextAlign::Left) left = -boxW / 2;
    if (text.align == TextAlign::Right) left = boxW / 2 - w;
    const float top = -h / 2;
    const float rad =
        (std::isfinite(text.rotation) ? text.rotation : 0) * std::numbers::pi_v<float> / 180.0f;
    const float c = std::cos(rad), s = std::sin(rad);
    const SDL_Color color = toSdl(text.color);
    // Counter-clockwise on a y-down screen.
    auto corner = [&](float x, float y, float u, float v) -> SDL_Vertex {
        const float rx = x * c + y * s, ry = -x * s + y * c;
        return {{(text.x + rx) * scaleX_, (text.y + ry) * scaleY_}, color, {u, v}};
    };
    const SDL_Vertex a = corner(left, top, 0, 0), b = corner(left + w, top, 1, 0),
                     d = corner(left + w, top + h, 1, 1), e = corner(left, top + h, 0, 1);
    const SDL_Vertex corners[6] = {a, b, d, a, d, e};
    std::copy(corners, corners + 6, quad);
    return tt;
}

void SdlRenderer::drawText(const TextDraw& text) {
    SDL_Vertex quad[6];
    const TextTexture* tt = textQuad(text, quad);
    if (!tt) return;
    SDL_SetTextureBlendMode(tt->texture, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(renderer_, tt->texture, quad, 6, nullptr, 0);
}

void SdlRenderer::evictUnused() {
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
    for (auto it = texts_.begin(); it != texts_.end();) {
        if (frame_ - it->second.lastFrame > kTextIdleFrames) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
}

void SdlRenderer::deviceReset() {
    for (auto& [id, entry] : images_) SDL_DestroyTexture(entry.texture);
    images_.clear();
    for (auto& [key, entry] : texts_)
        if (entry.texture) SDL_DestroyTexture(entry.texture);
    texts_.clear();
    for (auto& [key, entry] : scaled_)
        if (entry.texture) SDL_DestroyTexture(entry.texture);
    scaled_.clear();
    if (target_) SDL_DestroyTexture(target_);
    target_ = nullptr;
    targetW_ = targetH_ = 0;
    hasFrame_ = false;
    if (cache_) SDL_DestroyTexture(cache_);
    cache_ = nullptr;
    cachedLength_ = 0;
    windowFrame_ = false;
    windowHeld_ = false;
    overlay_.clear();
}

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
    std::vector<std::uint8_t> frame(std::size_t(targetW_) * targetH_ * 4);
    settleWindowFrame();
    SDL_SetRenderTarget(renderer_, target_);
    const int read = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, frame.data(),
                                          targetW_ * 4);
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
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        shot.data(), kLogicalWidth, kLogicalHeight, 32, kLogicalWidth * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        Log::error(failure + "SDL: " + SDL_GetError());
        return false;
    }
    const int saved = IMG_SavePNG(surface, path.c_str());
    SDL_FreeSurface(surface);
    if (saved != 0) {
        Log::error(failure + IMG_GetError());
        return false;
    }
    return true;
}
