#pragma once
// Internal to the SDL backend (includes SDL): the RenderBackend on an SDL_Renderer.
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Backend.h"
#include "platform/backend/sdl/DamagePlanner.h"
#include "platform/backend/sdl/SdlPainter.h"
#include "platform/backend/sdl/SdlText.h"
#include "platform/backend/sdl/TextureCache.h"

// Draws a DrawList into a target texture at least as large as the logical screen and filters it
// down to the window, which smooths the edges of every triangle. The target keeps the last frame,
// so a screenshot reads it whatever happened to the window since, and a frame that changes little
// is drawn again only where it changed. A frame: the planner decides what to draw again (from this
// frame's commands and the last frame's), the painter draws it, this class carries the plan out on
// the target and copies the target to the window.
class SdlRenderer final : public RenderBackend {
  public:
    // The largest target side: memory stays sane on a 4K screen, and a supersampled target is
    // never larger than this.
    static constexpr int kMaxTargetSide = 5120;

    // `supersample`: target pixels per window pixel (the target is never smaller than the
    // logical screen, so screenshots keep their detail in small windows), at most what makes a
    // target of kMaxTargetSide (or the renderer's largest texture): a value reduced is said in
    // the log, and on stderr too when `asked` (the player chose it).
    // `text`: SDL_ttf is up, so fonts can be looked for.
    SdlRenderer(SDL_Renderer* renderer, float supersample, bool asked, bool text);
    ~SdlRenderer() override;

    void render(const DrawList& list) override;
    bool drawsMeshes() const override { return meshes_ && meshes_->working(); }
    // Meshes are drawn whole by `meshes` from now on, if it works with this renderer (false: they
    // stay triangles).
    bool setMeshPainter(std::unique_ptr<MeshPainter> meshes);
    bool screenshot(const std::string& path) override;

    // The frame without presenting it: into the target, then onto the window.
    bool draw(const DrawList& list);
    void present();
    // The last frame at the logical size, 720 x 1280 RGBA, filtered down from the target.
    bool readFrame(std::vector<std::uint8_t>& rgba, std::string& why);
    // Reads the window's frame area (what the benchmark floor reads too); false on failure.
    bool readWindow(std::vector<std::uint8_t>& rgba);

    // The device was reset (a lost GPU, a driver update; in the browser a lost WebGL context):
    // every texture, target and cached picture is gone. This is the one place that lets all of
    // them go; the next frame makes them again (pictures uploaded again from their pixels, made
    // again where they were let go; labels rendered again; the target and the copy of the frame's
    // start made anew) and is drawn whole.
    void deviceReset();
    // Only the targets' contents are gone (SDL_RENDER_TARGETS_RESET): the next frame is whole.
    void targetsReset();

    // Target pixels per logical pixel for the current window size.
    float scale() const { return painter_.scaleY(); }
    bool hasFont() const { return text_.hasFont(); }

  private:
    bool ensureTarget();
    // The target's filtering for its copy to the window: nearest when that copy is 1:1.
    void setTargetFilter(bool oneToOne);
    // Copies the target to the window (and clears the bars around it).
    void showTarget();
    // Inside `r`, clipped to it: the copy of the frame's start (or the clear colour) and the
    // commands from plan.start that reach into it.
    void drawAgainIn(const Box& r, const DrawList& list, const FramePlan& plan, bool cleared,
                     SDL_Color clear);
    // The target so far becomes the copy of the frame's start.
    void storeCache();

    SDL_Renderer* renderer_;
    std::unique_ptr<MeshPainter> meshes_;
    float supersample_;
    bool supersampleAsked_;
    bool software_ = false;
    Uint32 nativeFormat_ = SDL_PIXELFORMAT_RGBA32;
    TextureCache textures_;
    SdlText text_;
    Painter painter_;
    DamagePlanner planner_;
    FrameInput frame_;  // this frame's commands as planned (kept: their vectors keep their memory)

    SDL_Texture* target_ = nullptr;
    int targetW_ = 0, targetH_ = 0;
    bool hasFrame_ = false;  // the target holds the last frame drawn
    bool targetNearest_ = false;
    SDL_Texture* cache_ = nullptr;  // the frame's start, as the planner keeps it
    int cacheW_ = 0, cacheH_ = 0;
};
