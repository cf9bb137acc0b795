#pragma once
// Internal to the SDL backend (includes SDL): the RenderBackend on an SDL_Renderer.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/Backend.h"

// Draws a DrawList into a target texture larger than the logical screen and filters it down to
// the window, which smooths the edges of every triangle. The target keeps the last frame, so a
// screenshot reads it whatever happened to the window since.
class SdlRenderer final : public RenderBackend {
  public:
    // `supersample`: target pixels per window pixel (the target is never smaller than the
    // logical screen, so screenshots keep their detail in small windows).
    // `text`: SDL_ttf is up, so fonts can be looked for.
    SdlRenderer(SDL_Renderer* renderer, float supersample, bool text);
    ~SdlRenderer() override;

    void render(const DrawList& list) override;
    bool screenshot(const std::string& path) override;

    // The frame without presenting it: into the target, then onto the window.
    bool draw(const DrawList& list);
    void present();
    // The last frame at the logical size, 720 x 1280 RGBA, filtered down from the target.
    bool readFrame(std::vector<std::uint8_t>& rgba, std::string& why);
    // Reads the window's frame area (what the benchmark floor reads too); false on failure.
    bool readWindow(std::vector<std::uint8_t>& rgba);

    // Device events: everything uploaded is gone, or only the target's contents.
    void deviceReset();
    void targetsReset() {
        hasFrame_ = false;
        cachedLength_ = 0;  // the copy of the frame's start went with them
        windowFrame_ = false;
        windowHeld_ = false;
    }
    // The window's surface keeps its pixels from one frame to the next (keepWindowFrame): a
    // frame drawn on the window then copies the kept frame only where things change.
    void setWindowKeepsFrame(bool keeps) {
        windowKeeps_ = keeps;
        windowHeld_ = false;
    }
    bool windowKeepsFrame() const { return windowKeeps_; }
    // The window may no longer show the last frame: something else drew on it, or the window
    // system let its pixels go (a resize, a restore). The next frame is copied to it whole.
    void windowLost() { windowHeld_ = false; }

    // The GL driver rasterises on the CPU (llvmpipe and the like), so what it has yet to draw,
    // set up and sorted into its tiles, waits in our own memory: see settleDriver.
    void setDriverOnCpu(bool onCpu);

    // Tests: added glows drawn whole, to compare with them drawn in bands.
    void drawGlowsWhole(bool whole) { wholeGlows_ = whole; }

    // Target pixels per logical pixel for the current window size.
    float scale() const { return scaleY_; }
    bool hasFont() const { return bold_ != nullptr; }

  private:
    struct ImageTexture {
        SDL_Texture* texture = nullptr;
        bool opaque = false;  // every texel has alpha 255
        bool white = false;   // every texel is opaque white: tinted, it is a plain colour
        SDL_Rect inside{0, 0, 0, 0};  // opaque texels in the middle (empty: none worth it)
        std::weak_ptr<const Image> image;
        std::uint64_t lastFrame = 0;
        bool onlyCopy = false;  // the picture's pixels were let go once uploaded
    };
    struct TextTexture {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        std::uint64_t lastFrame = 0;
    };
    using TextKey = std::tuple<std::string, int, bool, int>;  // text, pixel size, bold, align

    bool ensureTarget();
    // The target's filtering for its copy to the window: nearest when that copy is 1:1.
    void setTargetFilter(bool oneToOne);
    // Copies the target to the window (and clears the bars around it); true when 1:1.
    bool showTarget();
    // OpenGL ES on a CPU rasteriser: the frame drawn on the window over the target (false: drawn
    // as usual).
    bool drawOnWindow(const DrawList& list, std::size_t begin, std::size_t start,
                      const std::vector<SDL_Rect>& patches, std::size_t cached, bool cleared,
                      SDL_Color clear);
    // Inside `r`, clipped to it: the copy of the frame's unchanged start (or the clear colour)
    // and commands [start, end) that reach into it. Leaves the clip set.
    void drawAgainIn(const SDL_Rect& r, const DrawList& list, std::size_t begin, std::size_t start,
                     std::size_t end, bool fromCache, bool cleared, SDL_Color clear);
    void drawOverlay();
    // The target gets what was drawn on the window only, so that it holds the frame again.
    void settleWindowFrame();
    // The index of the last command that hides everything before it (or the list's size).
    std::size_t firstVisible(const DrawList& list);
    // How many of this frame's first commands are the same as last frame's (or as the cache's).
    std::size_t samePrefix();
    bool cacheValid() const;
    void storeCache(std::size_t length);
    const ImageTexture* imageTexture(const ImagePtr& image);
    const TextTexture* textTexture(const TextDraw& text, int pixelSize);
    // A label's texture and the two triangles it is drawn with (null: nothing to draw).
    const TextTexture* textQuad(const TextDraw& text, SDL_Vertex quad[6]);
    SDL_BlendMode blendMode(const DrawCommand& command, const ImageTexture* entry);
    void drawCommand(const DrawCommand& command);
    void drawTriangles(const DrawCommand& command);
    // Untextured triangles on the software renderer, filled straight into the target's pixels by
    // SDL's own rules (false: SDL is to draw them).
    template <class Opaque>
    bool fillTriangles(const DrawCommand& command, bool runs, const Opaque& triangleOpaque);
    // The target pixels a command can touch.
    SDL_Rect bounds(const DrawCommand& command);
    // Whether the command draws the same pixels inside a clip rectangle as without it.
    bool clipsExactly(const DrawCommand& command);
    bool labelCopiedOneToOne(const TextDraw& text);
    // The rectangles to draw again when the target holds the last frame of the same commands
    // but a few (none: nothing changed); false when the whole frame is to be drawn.
    bool dirtyRects(const DrawList& list, std::size_t begin, std::size_t start,
                    std::vector<SDL_Rect>& rects);
    void keepTexturesAlive(const DrawList& list, std::size_t begin);
    bool drawQuad(const DrawCommand& command, const ImageTexture* entry, SDL_BlendMode mode);
    SDL_Texture* scaledTexture(std::uint64_t id, SDL_Texture* source, int w, int h,
                               std::uint32_t tint);
    void dropScaled(SDL_Texture* source);
    // Per tile of a picture scaled to w x h, the highest alpha it can have.
    static constexpr int kGlowTile = 24;
    const std::vector<std::uint8_t>& glowTiles(const Image& image, int w, int h);
    // OpenGL ES on a CPU rasteriser: the scissor bands an added glow is drawn in (none: whole).
    void shownGlowBands(const DrawCommand& command, const ImageTexture& entry,
                        std::vector<SDL_Rect>& bands);
    std::vector<SDL_Rect> glowBands_;
    bool wholeGlows_ = false;
    std::map<std::tuple<std::uint64_t, int, int>, std::vector<std::uint8_t>> glowTiles_;
    void drawText(const TextDraw& text);
    // Waits for a CPU rasteriser once a frame drawn whole has handed it many vertices.
    void settleDriver(const DrawCommand& command);
    void waitForDriver();  // on a CPU rasteriser: until it has drawn all it was handed
    void evictUnused();
    void loadFonts();

    SDL_Renderer* renderer_;
    float supersample_;
    Uint32 nativeFormat_ = SDL_PIXELFORMAT_RGBA32;
    SDL_Texture* target_ = nullptr;
    int targetW_ = 0, targetH_ = 0;
    float scaleX_ = 1, scaleY_ = 1;
    bool hasFrame_ = false;
    bool targetNearest_ = false;
    // The last frame was drawn on the window: the target holds it but for the rectangles shown_,
    // where it holds the frame's unchanged start, and overlay_ is what was drawn over them.
    bool windowFrame_ = false;
    bool windowTrueColour_ = false;  // the window has eight bits a channel
    bool windowKeeps_ = false;       // see setWindowKeepsFrame
    bool windowHeld_ = false;        // the window holds the last frame drawn, at heldW_ x heldH_
    int heldW_ = 0, heldH_ = 0;
    bool cpuRasteriser_ = false;     // OpenGL ES drawn on the CPU (llvmpipe and the like)
    std::vector<SDL_Rect> shown_;
    std::vector<std::size_t> shownDepth_;  // the command each one's kept frame ends before
    std::vector<std::size_t> overlayIndex_;  // the command each of overlay_ is
    std::pair<std::size_t, bool> shownBase_{0, false};  // cached commands, cleared first
    double recentChange_ = 0;  // pixels changed a frame lately (a decaying maximum)
    std::vector<DrawCommand> overlay_;
    std::vector<SDL_Rect> overlayBoxes_;
    std::uint64_t frame_ = 0;
    std::unordered_map<std::uint64_t, ImageTexture> images_;
    std::unordered_map<std::uint64_t, bool> badImages_;  // logged once, then skipped
    std::map<TextKey, TextTexture> texts_;
    TTF_Font* bold_ = nullptr;
    TTF_Font* regular_ = nullptr;
    std::vector<SDL_Vertex> scratch_;
    std::vector<bool> blends_;               // per triangle of scratch_, for fillTriangles
    std::vector<std::uint32_t> fillPixels_;  // the target's pixels under them
    // The frame after its first commands when they stay the same from frame to frame.
    static constexpr std::size_t kMinCachedCommands = 2;
    static constexpr std::size_t kMaxCachedCommands = 64;
    SDL_Texture* cache_ = nullptr;
    int cacheW_ = 0, cacheH_ = 0;
    std::size_t cachedLength_ = 0;
    std::vector<std::uint64_t> cachedSignatures_;
    std::vector<std::uint64_t> lastSignatures_;
    // Every command of the last frame (from its first visible one): what it was and where.
    std::size_t lastBegin_ = 0;
    Color lastClear_;
    std::vector<std::uint64_t> lastAllSignatures_, nowSignatures_;
    std::vector<SDL_Rect> lastBoxes_, nowBoxes_;
    std::optional<SDL_Rect> clip_;  // while only parts of the frame are drawn again
    bool software_ = false;
    bool fillsTriangles_ = false;  // software renderer, ARGB8888 target, the SDL of those rules
    void (*glFinish_)() = nullptr;  // set on a CPU rasteriser
    std::size_t unsettledVertices_ = 0;
    // Pre-scaled copies of textures drawn as rectangles on the software renderer: SDL scales
    // through scratch surfaces on every draw, a 1:1 copy is a plain blit.
    struct Scaled {
        SDL_Texture* texture = nullptr;
        SDL_Texture* source = nullptr;
        std::uint64_t lastFrame = 0;
        int streak = 0;  // frames running it was asked for
    };
    std::map<std::tuple<std::uint64_t, int, int, std::uint32_t>, Scaled> scaled_;  // id, w, h, tint
};

// A rectangle of opaque texels in the middle of a picture with soft edges (empty if none).
SDL_Rect opaqueInside(const Image& image);

// Fontconfig's best match for the pattern ("DejaVu Sans:bold"), or empty.
std::string findFontFile(const char* pattern);
