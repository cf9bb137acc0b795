#pragma once
// The desktop backend: an SDL2 window with SDL's renderer, OpenAL Soft sound and the system's
// link opener. Only the .cpp files of this folder include SDL, SDL_ttf, SDL_image, OpenAL or
// fontconfig headers; everything else sees the seams of platform/Backend.h.
#include <functional>
#include <memory>
#include <string>

#include "platform/Backend.h"

class MeshPainter;

struct SdlOptions {
    // A hidden window on SDL's "offscreen" video driver: no display needed (scripts, benchmarks).
    bool offscreen = false;
    bool fullscreen = false;  // desktop fullscreen; F11 toggles it
    int windowWidth = 450, windowHeight = 800;
    // F12 writes a PNG here (created when missing); empty means the current directory.
    std::string screenshotDir;
    // Told after each F12: the file written, or (path empty) why there is none.
    std::function<void(const std::string& path, const std::string& problem)> screenshotTaken;
    // Auto tries OpenGL ES 2 (checked with a test draw), then SDL's own pick, then software;
    // a GL driver that draws on the CPU is passed over for the software renderer.
    enum class Renderer { Auto, Software, OpenGLES2 } renderer = Renderer::Auto;
    // Frame pixels drawn per window pixel before filtering down (never fewer than the logical
    // 720 x 1280). 0 picks: 2 on a GL renderer, 1 on the software one (which would be over its
    // time budget otherwise).
    float supersample = 0;
    ImagePtr icon;  // the window's icon (null: the system's)
};

class SdlPlatform {
  public:
    // Null, with one sentence in `error`, when no window (or offscreen surface) can be made.
    // One platform at a time per process.
    static std::unique_ptr<SdlPlatform> create(const SdlOptions& options, std::string& error);
    ~SdlPlatform();
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    WindowBackend& window();
    // A key as the window hears it: F11 and F12 are the window's own (true); the rest are the
    // game's (false).
    bool handleKey(Key key);
    RenderBackend& renderer();
    // Meshes are drawn whole with `meshes` (the page's WebGL) if it works with the renderer in use;
    // false: they stay the processor's triangles.
    bool drawMeshesWith(std::unique_ptr<MeshPainter> meshes);
    // SDL's name of the renderer in use: "opengles2", "software", "opengl", ...
    std::string rendererName() const;
    // How many pixels the frame is drawn at per logical pixel before it is filtered down to the
    // window (the smoothing of edges).
    float supersampling() const;
    // Whether every pixel is drawn by the CPU: SDL's software renderer, or a GL driver that
    // rasterises on the CPU (llvmpipe, softpipe, SwiftShader).
    bool drawsOnCpu() const;

    struct Impl;  // defined by the backend's sources only
    Impl& impl() { return *impl_; }

  private:
    explicit SdlPlatform(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// A frame completed as the display would have it (--timedemo): draw `list`, read back one pixel
// so that a lazy GL driver really draws it, present. False when nothing could be drawn.
bool drawCompleteFrame(SdlPlatform& platform, const DrawList& list);
// The floor that --timedemo figures are measured against, with the same renderer: clear, copy
// one full-screen opaque picture, read back one pixel, present.
void drawFloorFrame(SdlPlatform& platform);

// The floor of a frame: clear, read the 720 x 1280 frame back and present, with the platform's
// renderer; microseconds per frame over `frames` frames.
double measureBareFrameMicros(SdlPlatform& platform, int frames);
// The same for a drawn frame: render `list` (supersampled, filtered down), read back, present.
double measureFrameMicros(SdlPlatform& platform, const DrawList& list, int frames);

// Text widths in the game's fonts (opened on first use; estimates where there is no font).
std::unique_ptr<TextMeasure> createFontMeasure();

// OpenAL Soft on the default device; null after one warning line when there is no device.
std::unique_ptr<AudioBackend> createOpenAlAudio();

// Shares a card: the picture as a PNG in `folder` (created when missing), the text on SDL's
// clipboard when the video subsystem is up.
std::unique_ptr<Sharer> createDesktopSharer(const std::string& folder);

// Opens links with xdg-open (spawned with an argument list, never through a shell).
std::unique_ptr<LinkOpener> createSystemLinkOpener();
