#include "platform/backend/sdl/SdlPlatform.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_syswm.h>
#if TWIRL_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif
#include <SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>

#include "platform/Log.h"
#include "platform/backend/sdl/SdlRenderer.h"
#include "platform/backend/sdl/SdlTesting.h"
#include "platform/backend/sdl/StderrCapture.h"

#ifndef TWIRL_APP_ID
#define TWIRL_APP_ID "org.twirl.game"
#endif

namespace {

bool gAlive = false;  // SDL's video subsystem holds one window setup per process here

// Frame pixels per window pixel. The GL path draws at twice the window's resolution and filters
// down 2:1 (four samples a pixel). On the software renderer the pixels are the cost of the frame:
// a game-like frame measured 2.5 bare frames at 1x and 5.5 at 1.5x, over the budget of 3, so
// it draws at the window's own resolution (never below the logical screen).
// A GL driver that rasterises on the CPU (Mesa's llvmpipe, softpipe) pays for every pixel as the
// software renderer does: 2x there cost 6 bare frames, 1x 2.7, so it draws at 1x too.
constexpr float kSupersampleGl = 2.0f;
constexpr float kSupersampleSoftware = 1.0f;

// Whether the renderer's GL driver is a CPU rasteriser, from its GL_RENDERER string.
bool glRasterisesOnCpu(const std::string& rendererName) {
    if (rendererName.rfind("opengl", 0) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) return false;
    const unsigned int kGlRenderer = 0x1F01;
    const unsigned char* name = getString(kGlRenderer);
    if (!name) return false;
    std::string n(reinterpret_cast<const char*>(name));
    return n.find("llvmpipe") != std::string::npos || n.find("softpipe") != std::string::npos ||
           n.find("SWR") != std::string::npos || n.find("SwiftShader") != std::string::npos;
}

// Whether `dev` shows a GPU a GL driver could draw on: a DRM card or render node, an NVIDIA device
// or WSL's GPU. Without one Mesa can only rasterise on the CPU.
bool gpuDevicePresent(const std::string& dev) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const char* name : {"nvidia0", "dxg"})
        if (fs::exists(fs::path(dev) / name, ec)) return true;
    for (const auto& entry : fs::directory_iterator(fs::path(dev) / "dri", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) return true;
    }
    return false;
#else
    (void)dev;
    return true;  // the browser's WebGL, or a system whose devices we do not know
#endif
}

std::string sdlError() {
    const char* e = SDL_GetError();
    return e && *e ? e : "unknown error";
}

int driverIndex(const char* name) {
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info{};
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && std::string(info.name) == name) return i;
    }
    return -1;
}

// A driver that creates a renderer can still draw nothing (a broken GL stack): draw a red
// triangle over blue into a small target and read it back.
bool drawsCorrectly(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    const Uint32 format =
        info.num_texture_formats > 0 ? info.texture_formats[0] : Uint32(SDL_PIXELFORMAT_ARGB8888);
    SDL_Texture* target = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_TARGET, 8, 8);
    if (!target) return false;
    bool ok = SDL_SetRenderTarget(renderer, target) == 0;
    Uint8 px[4] = {0, 0, 0, 0};
    if (ok) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 255, 255);
        SDL_RenderClear(renderer);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        const SDL_Color red{255, 0, 0, 255};
        const SDL_Vertex tri[3] = {
            {{-8, -8}, red, {0, 0}}, {{40, -8}, red, {0, 0}}, {{-8, 40}, red, {0, 0}}};
        SDL_RenderGeometry(renderer, nullptr, tri, 3, nullptr, 0);
        const SDL_Rect one{4, 4, 1, 1};
        ok = SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_RGBA32, px, 4) == 0;
    }
    SDL_SetRenderTarget(renderer, nullptr);
    SDL_DestroyTexture(target);
    return ok && px[0] > 200 && px[2] < 50;
}

// A window larger than the display's usable area opens shrunk to fit it, as a 9:16 portrait.
void fitDisplay(int& width, int& height) {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return;
    if (width <= usable.w && height <= usable.h) return;
    const int asked = width, askedHeight = height;
    height = std::min(usable.h, usable.w * 16 / 9);
    width = height * 9 / 16;
    Log::info("the window of " + std::to_string(asked) + "x" + std::to_string(askedHeight) +
              " does not fit the display (" + std::to_string(usable.w) + "x" +
              std::to_string(usable.h) + "); it opens at " + std::to_string(width) + "x" +
              std::to_string(height));
}

// A window manager puts its frame (title bar, borders) around the window, outside the size the
// window was given: a window fitted to the usable area by its own size alone would have its
// bottom below the screen's edge. Once the frame is known (the window manager tells it shortly
// after the window is mapped; a second at most is waited for it), the window shrinks, keeping
// its shape, until the framed whole fits the usable area, and is moved inside it. False while the
// frame is not known yet (a busy window manager): the window's events ask again.
bool fitFrame(SDL_Window* window, int waitMillis) {
    int top = 0, left = 0, bottom = 0, right = 0;
    bool known = false;
    for (int waited = 0;; waited += 10) {
        SDL_PumpEvents();
        known = SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) == 0 &&
                (top > 0 || left > 0 || bottom > 0 || right > 0);
        if (known || waited >= waitMillis) break;
        SDL_Delay(10);
    }
    if (!known) return false;
    SDL_Rect usable{};
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window));
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0 || usable.w <= 0 || usable.h <= 0)
        return true;
    int w = 0, h = 0, x = 0, y = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GetWindowPosition(window, &x, &y);
    const int roomW = usable.w - left - right, roomH = usable.h - top - bottom;
    if (roomW < 90 || roomH < 160 || w <= 0 || h <= 0) return true;
    const bool fits = w <= roomW && h <= roomH;
    if (!fits) {
        const double scale = std::min(double(roomW) / w, double(roomH) / h);
        const int asked = w, askedHeight = h;
        w = std::min(roomW, std::max(90, int(w * scale)));
        h = std::min(roomH, std::max(160, int(h * scale)));
        SDL_SetWindowSize(window, w, h);
        Log::info("the window of " + std::to_string(asked) + "x" + std::to_string(askedHeight) +
                  " and its frame (" + std::to_string(top + bottom) + " px tall, " +
                  std::to_string(left + right) + " px wide) do not fit the display's " +
                  std::to_string(usable.w) + "x" + std::to_string(usable.h) + "; it opens at " +
                  std::to_string(w) + "x" + std::to_string(h));
    }
    // The frame inside the usable area: centred when the window had to shrink, else only moved
    // as far as it sticks out.
    int nx = fits ? x : usable.x + left + (roomW - w) / 2;
    int ny = fits ? y : usable.y + top + (roomH - h) / 2;
    nx = std::clamp(nx, usable.x + left, usable.x + usable.w - right - w);
    ny = std::clamp(ny, usable.y + top, usable.y + usable.h - bottom - h);
    if (nx != x || ny != y) SDL_SetWindowPosition(window, nx, ny);
    return true;
}

void setIcon(SDL_Window* window, const Image& icon) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(icon.pixels().data()), icon.width, icon.height, 32, icon.width * 4,
        SDL_PIXELFORMAT_RGBA32);
    if (!surface) return;
    SDL_SetWindowIcon(window, surface);  // SDL keeps its own copy
    SDL_FreeSurface(surface);
}

}  // namespace

struct SdlPlatform::Impl final : WindowBackend {
    SdlOptions options;
    SDL_Window* window = nullptr;
    SDL_Renderer* sdlRenderer = nullptr;
    std::unique_ptr<SdlRenderer> renderer;
    std::string rendererName;
    bool videoUp = false, ttfUp = false, imageUp = false;
    Uint64 start = 0;
    double frequency = 1;

    // The one pointer: the mouse, or the first finger down while it stays down.
    bool pointerDown = false;
    bool fingerPointer = false;
    SDL_FingerID finger = 0;
    double pumpTime = 0;  // SDL stamps events when it pumps them; so do we

    SDL_Texture* floorPicture = nullptr;  // made by the first drawFloorFrame
    bool drawsOnCpu = false;

    ~Impl() override {
        if (floorPicture) SDL_DestroyTexture(floorPicture);
        renderer.reset();  // its textures go before the renderer
        if (sdlRenderer) SDL_DestroyRenderer(sdlRenderer);
        if (window) SDL_DestroyWindow(window);
        if (ttfUp) TTF_Quit();
        if (imageUp) IMG_Quit();
        if (videoUp) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        gAlive = false;
    }

    void poll(std::vector<InputEvent>& out) override;
    double now() override { return double(SDL_GetPerformanceCounter() - start) / frequency; }
    bool visible() override { return !hidden && !minimised; }
    bool wasAway() override { return wentAway; }
    bool focused() override { return inputFocus; }
    double refreshRate() override {
        SDL_DisplayMode mode{};
        const int display = SDL_GetWindowDisplayIndex(window);
        if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
            return mode.refresh_rate;
        return 60;
    }
    void waitEvents(double seconds) override {
        SDL_WaitEventTimeout(nullptr, int(std::clamp(seconds, 0.0, 10.0) * 1000));
    }

    void pointer(std::vector<InputEvent>& out, InputEvent::Kind kind, float x, float y) {
        // Logical pixels, y up; SDL already removed the letterbox (mouse: logical size, touch:
        // normalised to the viewport). Outside the screen the pointer stays on its edge.
        x = std::clamp(x, 0.0f, float(kLogicalWidth));
        y = std::clamp(y, 0.0f, float(kLogicalHeight));
        out.push_back({kind, x, float(kLogicalHeight) - y, pumpTime});
    }
    bool handleKey(Key key);
    void toggleFullscreen();
    bool fullscreen() const;
    bool hasWindowManager() const;
    void saveScreenshot();

    // Shown, minimised, focused: SDL's window flags when the window was made, then as its window
    // events tell (SDL changes the flags and sends the event together; an event sent from
    // outside, as the loop's test does, counts the same).
    bool hidden = false, minimised = false, inputFocus = false;
    // The last poll's events minimised or hid it (it may be back already).
    bool wentAway = false;
    void windowFlags(Uint32 flags) {
        hidden = (flags & SDL_WINDOW_HIDDEN) != 0;
        minimised = (flags & SDL_WINDOW_MINIMIZED) != 0;
        inputFocus = (flags & SDL_WINDOW_INPUT_FOCUS) != 0;
    }
    void windowEvent(Uint8 event);

    bool frameToFit = false;     // the window manager's frame was not known when the window opened
    bool ownFullscreen = false;  // the window covers the display by itself (no window manager)
    SDL_Rect windowedRect{};     // where it was before
};

namespace {
std::optional<Key> keyOf(SDL_Keycode sym) {
    switch (sym) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: return Key::Back;
        case SDLK_PAGEUP: return Key::PageUp;
        case SDLK_PAGEDOWN: return Key::PageDown;
        case SDLK_UP: return Key::Up;
        case SDLK_DOWN: return Key::Down;
        case SDLK_HOME: return Key::Home;
        case SDLK_END: return Key::End;
        case SDLK_F11: return Key::F11;
        case SDLK_F12: return Key::F12;
        default: return std::nullopt;
    }
}
}  // namespace

// The window's own keys: fullscreen and a screenshot.
bool SdlPlatform::Impl::handleKey(Key key) {
    if (key == Key::F11) {
        toggleFullscreen();
        return true;
    }
    if (key == Key::F12) {
        saveScreenshot();
        return true;
    }
    return false;
}

void SdlPlatform::Impl::poll(std::vector<InputEvent>& out) {
    SDL_PumpEvents();
    pumpTime = now();
    wentAway = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                out.push_back({InputEvent::Kind::Quit});
                break;
            case SDL_KEYDOWN: {
                const std::optional<Key> key = keyOf(e.key.keysym.sym);
                // Held keys repeat for scrolling, never for back, fullscreen or a screenshot.
                const bool repeats = key == Key::PageUp || key == Key::PageDown ||
                                     key == Key::Up || key == Key::Down;
                if (key && (!e.key.repeat || repeats) && !handleKey(*key))
                    out.push_back({InputEvent::Kind::Key, 0, 0, pumpTime, *key});
                break;
            }
            case SDL_MOUSEWHEEL: {
                // Touchpads scroll in fractions of a notch; "flipped" wheels report reversed.
                float y = e.wheel.preciseY != 0 ? e.wheel.preciseY : float(e.wheel.y);
                if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
                if (y != 0) out.push_back({InputEvent::Kind::Wheel, 0, y, pumpTime});
                break;
            }
            // Mouse events SDL makes up from fingers are dropped: the finger events carry them.
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT &&
                    !pointerDown) {
                    pointerDown = true;
                    fingerPointer = false;
                    pointer(out, InputEvent::Kind::PointerDown, float(e.button.x),
                            float(e.button.y));
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT &&
                    pointerDown && !fingerPointer) {
                    pointerDown = false;
                    pointer(out, InputEvent::Kind::PointerUp, float(e.button.x), float(e.button.y));
                }
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which != SDL_TOUCH_MOUSEID && !fingerPointer)
                    pointer(out, InputEvent::Kind::PointerMove, float(e.motion.x),
                            float(e.motion.y));
                break;
            case SDL_FINGERDOWN:
                if (!pointerDown) {
                    pointerDown = true;
                    fingerPointer = true;
                    finger = e.tfinger.fingerId;
                    pointer(out, InputEvent::Kind::PointerDown, e.tfinger.x * kLogicalWidth,
                            e.tfinger.y * kLogicalHeight);
                }
                break;
            case SDL_FINGERMOTION:
                if (fingerPointer && e.tfinger.fingerId == finger)
                    pointer(out, InputEvent::Kind::PointerMove, e.tfinger.x * kLogicalWidth,
                            e.tfinger.y * kLogicalHeight);
                break;
            case SDL_FINGERUP:
                if (fingerPointer && e.tfinger.fingerId == finger) {
                    pointerDown = false;
                    fingerPointer = false;
                    pointer(out, InputEvent::Kind::PointerUp, e.tfinger.x * kLogicalWidth,
                            e.tfinger.y * kLogicalHeight);
                    out.back().touch = true;
                }
                break;
            case SDL_WINDOWEVENT:
                if (frameToFit && !fullscreen()) frameToFit = !fitFrame(window, 0);
                windowEvent(e.window.event);
                break;
            case SDL_RENDER_TARGETS_RESET:
                if (renderer) renderer->targetsReset();
                break;
            case SDL_RENDER_DEVICE_RESET:
                if (renderer) renderer->deviceReset();
                break;
            default:
                break;
        }
    }
}

// What SDL does to its own flags for these events.
void SdlPlatform::Impl::windowEvent(Uint8 event) {
    switch (event) {
        case SDL_WINDOWEVENT_SHOWN: hidden = minimised = false; break;
        case SDL_WINDOWEVENT_HIDDEN: hidden = wentAway = true; break;
        case SDL_WINDOWEVENT_MINIMIZED: minimised = wentAway = true; break;
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED: minimised = false; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: inputFocus = true; break;
        case SDL_WINDOWEVENT_FOCUS_LOST: inputFocus = false; break;
        default: break;
    }
}

// Fullscreen is the window manager's business: SDL asks it for a fullscreen window. On an X
// display without a window manager nobody answers, and SDL would go on drawing for a screen-sized
// window that is still small (the picture shrinks to a strip); there the window itself is moved
// over the whole display instead, and put back where it was on the way out.
void SdlPlatform::Impl::toggleFullscreen() {
    if (ownFullscreen) {
        ownFullscreen = false;
        SDL_SetWindowBordered(window, SDL_TRUE);
        SDL_SetWindowSize(window, windowedRect.w, windowedRect.h);
        SDL_SetWindowPosition(window, windowedRect.x, windowedRect.y);
        return;
    }
    const bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN;
    if (!full && !hasWindowManager()) {
        SDL_Rect display{};
        if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &display) != 0) {
            Log::warning("cannot switch fullscreen (SDL: " + sdlError() + ")");
            return;
        }
        SDL_GetWindowPosition(window, &windowedRect.x, &windowedRect.y);
        SDL_GetWindowSize(window, &windowedRect.w, &windowedRect.h);
        ownFullscreen = true;
        SDL_SetWindowBordered(window, SDL_FALSE);
        SDL_SetWindowPosition(window, display.x, display.y);
        SDL_SetWindowSize(window, display.w, display.h);
        return;
    }
    if (SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        Log::warning("cannot switch fullscreen (SDL: " + sdlError() + ")");
}

bool SdlPlatform::Impl::fullscreen() const {
    return ownFullscreen || (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
}

// Whether a window manager looks after the window: on X11 one that follows the desktop
// conventions (EWMH) names itself on the root window; elsewhere there always is one.
bool SdlPlatform::Impl::hasWindowManager() const {
#if TWIRL_HAVE_X11
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (!SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11) return true;
    Display* display = wm.info.x11.display;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int rc = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                      XA_WINDOW, &type, &format, &count, &after, &data);
    const bool found = rc == Success && type == XA_WINDOW && count == 1;
    if (data) XFree(data);
    return found;
#else
    return true;
#endif
}

void SdlPlatform::Impl::saveScreenshot() {
    namespace fs = std::filesystem;
    auto told = [this](const std::string& path, const std::string& problem) {
        if (options.screenshotTaken) options.screenshotTaken(path, problem);
    };
    const fs::path dir =
        options.screenshotDir.empty() ? fs::path(".") : fs::path(options.screenshotDir);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        Log::error("cannot save a screenshot: cannot create " + dir.string() + " (" + ec.message() +
                   ")");
        told("", "The folder " + dir.string() + " cannot be made (" + ec.message() + ").");
        return;
    }
    const std::time_t t = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "twirl-%Y%m%d-%H%M%SZ", &utc);
    fs::path path = dir / (std::string(stamp) + ".png");
    for (int n = 2; fs::exists(path, ec); ++n)
        path = dir / (std::string(stamp) + "-" + std::to_string(n) + ".png");
    if (renderer->screenshot(path.string())) {
        Log::info("screenshot saved: " + path.string());
        told(path.string(), "");
    } else {
        told("", "It cannot be written in " + dir.string() + ".");
    }
}

SdlPlatform::SdlPlatform(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SdlPlatform::~SdlPlatform() = default;
WindowBackend& SdlPlatform::window() { return *impl_; }
bool SdlPlatform::handleKey(Key key) { return impl_->handleKey(key); }
RenderBackend& SdlPlatform::renderer() { return *impl_->renderer; }
bool SdlPlatform::drawMeshesWith(std::unique_ptr<MeshPainter> meshes) {
    return impl_->renderer->setMeshPainter(std::move(meshes));
}
std::string SdlPlatform::rendererName() const { return impl_->rendererName; }
float SdlPlatform::supersampling() const { return impl_->renderer->scale(); }
bool SdlPlatform::drawsOnCpu() const { return impl_->drawsOnCpu; }

std::unique_ptr<SdlPlatform> SdlPlatform::create(const SdlOptions& options, std::string& error) {
    error.clear();
    if (gAlive) {
        error = "Twirl cannot open a second window in the same run.";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    gAlive = true;
    impl->options = options;

    // Offscreen software drawing needs no GL at all: SDL's dummy driver gives it a framebuffer
    // without loading the GL driver stack (tens of megabytes of resident code).
    if (options.offscreen)
        SDL_SetHint(SDL_HINT_VIDEODRIVER,
                    options.renderer == SdlOptions::Renderer::Software ? "dummy" : "offscreen");
    else
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    // A renderer picked by name has batching off unless asked; we never touch GL ourselves.
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    // The window's class (X11) and app id (Wayland) name the desktop entry, so that the desktop
    // shows the entry's name and icon for the window (the environment may still say otherwise).
    SDL_SetHintWithPriority("SDL_VIDEO_X11_WMCLASS", TWIRL_APP_ID, SDL_HINT_DEFAULT);
    SDL_SetHintWithPriority("SDL_VIDEO_WAYLAND_WMCLASS", TWIRL_APP_ID, SDL_HINT_DEFAULT);
    SDL_SetHintWithPriority(SDL_HINT_APP_NAME, "Twirl", SDL_HINT_DEFAULT);
    const std::string noDisplay = "Twirl cannot open a window: no display is available (SDL: ";
    const std::string instead = "). `twirl --script FILE --render` plays a script without one.";
    StderrCapture capture;  // the drivers SDL tries and fails print their own complaints
    const bool up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    const std::string initError = up ? "" : sdlError();
    const std::string probing = capture.finish();
    if (!up) {
        error = options.offscreen ? "Twirl cannot draw offscreen: SDL's offscreen video driver "
                                    "does not start (SDL: " +
                                        initError + ")."
                                  : noDisplay + initError + instead;
        return nullptr;
    }
    impl->videoUp = true;
    if (!options.offscreen) {
        // Without a display SDL settles for a driver that shows nothing; a window nobody can see
        // is no window. Unless someone asked for exactly that.
        const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        const char* asked = SDL_getenv("SDL_VIDEODRIVER");
        if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
            error = noDisplay + "only its " + driver + " video driver starts" + instead;
            return nullptr;
        }
    }
    if (!probing.empty()) std::fputs(probing.c_str(), stderr);

    std::vector<std::string> drivers;
    switch (options.renderer) {
        case SdlOptions::Renderer::Software:
            drivers = {"software"};
            break;
        case SdlOptions::Renderer::OpenGLES2:
            drivers = {"opengles2"};
            break;
        case SdlOptions::Renderer::Auto:
            drivers = {"opengles2", "", "software"};
            break;
    }
    int width = options.offscreen ? kLogicalWidth : std::max(90, options.windowWidth);
    int height = options.offscreen ? kLogicalHeight : std::max(160, options.windowHeight);
    if (!options.offscreen) fitDisplay(width, height);
    Uint32 windowFlags =
        options.offscreen ? SDL_WINDOW_HIDDEN : SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    // Offscreen runs as fast as it can; the window follows the display.
    const Uint32 vsync = options.offscreen ? 0 : SDL_RENDERER_PRESENTVSYNC;

    std::string why;
    // Without a GPU the GL driver could only rasterise on the CPU, which `auto` would find out by
    // loading it (about 55 MB of Mesa and LLVM that stay resident, and a tenth of a second) and
    // then leave for the software renderer: it takes the software renderer at once.
    bool glOnCpu = options.renderer == SdlOptions::Renderer::Auto && !gpuDevicePresent("/dev");
    if (glOnCpu) drivers = {"software"};
    auto tryDrivers = [&](const std::vector<std::string>& drivers) {
    for (const std::string& driver : drivers) {
        if (glOnCpu && options.offscreen) return;  // to the dummy driver below
        SDL_GL_ResetAttributes();
        // SDL asks for a 16-bit depth buffer by default, which its renderer never uses: a
        // browser's WebGL canvas would carry it (and clear it) every frame.
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        const bool software = driver == "software";
        // SDL 2.26 would show a software renderer's window through an OpenGL texture, loading
        // the whole GL stack (on a CPU-only machine llvmpipe: about 90 MB more, and more than
        // twice the processor time at rest); with this hint it copies the frame to the window
        // as a plain image (X11's shared memory).
        if (software)
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        else
            SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
        SDL_Window* window =
            SDL_CreateWindow("Twirl", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                             windowFlags | (software ? 0 : SDL_WINDOW_OPENGL));
        if (!window) {
            why = sdlError();
            continue;
        }
        const int index = driver.empty() ? -1 : driverIndex(driver.c_str());
        SDL_Renderer* renderer = nullptr;
        if (driver.empty() || index >= 0)
            renderer = SDL_CreateRenderer(window, index,
                                          SDL_RENDERER_TARGETTEXTURE | vsync |
                                              (software         ? SDL_RENDERER_SOFTWARE
                                               : driver.empty() ? SDL_RENDERER_ACCELERATED
                                                                : 0));
        else
            SDL_SetError("this SDL has no %s renderer", driver.c_str());
        if (renderer && !software && !drawsCorrectly(renderer)) {
            SDL_SetError("the %s renderer draws wrong pixels", driver.c_str());
            SDL_DestroyRenderer(renderer);
            renderer = nullptr;
        }
        // A GL driver that rasterises on the CPU costs more processor time a frame than SDL's
        // own software renderer (measured: 2 to 4 times, over many threads), starts slower and
        // holds the driver stack in memory: `auto` takes the software renderer there.
        SDL_RendererInfo picked{};
        if (renderer && !software && options.renderer == SdlOptions::Renderer::Auto &&
            SDL_GetRendererInfo(renderer, &picked) == 0 && picked.name &&
            glRasterisesOnCpu(picked.name)) {
            SDL_SetError("its GL driver draws on the CPU");
            glOnCpu = true;
            SDL_DestroyRenderer(renderer);
            renderer = nullptr;
        }
        if (!renderer) {
            why = sdlError();
            SDL_DestroyWindow(window);
            continue;
        }
        impl->window = window;
        impl->sdlRenderer = renderer;
        break;
    }
    };
    tryDrivers(drivers);
    if (!impl->sdlRenderer && glOnCpu && options.offscreen) {
        // Offscreen, the software renderer draws faster on SDL's dummy driver (no GL at all).
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        impl->videoUp = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        glOnCpu = false;
        if (impl->videoUp) tryDrivers({"software"});
    }
    if (!impl->sdlRenderer) {
        error = "Twirl cannot draw: no renderer works here (SDL: " + why + ").";
        return nullptr;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(impl->sdlRenderer, &info);
    impl->rendererName = info.name ? info.name : "";
    SDL_RenderSetLogicalSize(impl->sdlRenderer, kLogicalWidth, kLogicalHeight);
    SDL_SetWindowMinimumSize(impl->window, 90, 160);
    if (options.icon) setIcon(impl->window, *options.icon);
    if (!options.offscreen && !options.fullscreen && impl->hasWindowManager())
        impl->frameToFit = !fitFrame(impl->window, 1000);
    // Fullscreen once the window is there, the way F11 does it (with or without a window manager).
    if (options.fullscreen && !options.offscreen) impl->toggleFullscreen();
    impl->windowFlags(SDL_GetWindowFlags(impl->window));

    if (TTF_Init() == 0)
        impl->ttfUp = true;
    else
        Log::error(std::string("no text: SDL_ttf does not start (") + TTF_GetError() + ")");
    impl->imageUp = (IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) != 0;

    const bool softwarePath =
        (info.flags & SDL_RENDERER_SOFTWARE) != 0 || glRasterisesOnCpu(impl->rendererName);
    impl->drawsOnCpu = softwarePath;
    const bool asked = options.supersample > 0 && std::isfinite(options.supersample);
    const float supersample = asked                ? std::min(options.supersample, 4.0f)
                              : softwarePath       ? kSupersampleSoftware
                                                   : kSupersampleGl;
    impl->renderer =
        std::make_unique<SdlRenderer>(impl->sdlRenderer, supersample, asked, impl->ttfUp);
    impl->start = SDL_GetPerformanceCounter();
    impl->frequency = double(SDL_GetPerformanceFrequency());
    return std::unique_ptr<SdlPlatform>(new SdlPlatform(std::move(impl)));
}

namespace {
template <class Frame>
double timeFrames(int frames, Frame&& frame) {
    frames = std::max(1, frames);
    for (int i = 0; i < 3; ++i) frame();  // first frames allocate and compile
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) frame();
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(t1 - t0).count() / frames;
}
}  // namespace

double measureBareFrameMicros(SdlPlatform& platform, int frames) {
    SdlPlatform::Impl& p = platform.impl();
    std::vector<std::uint8_t> pixels;
    return timeFrames(frames, [&] {
        SDL_SetRenderDrawColor(p.sdlRenderer, 40, 40, 40, 255);
        SDL_RenderClear(p.sdlRenderer);
        p.renderer->readWindow(pixels);
        SDL_RenderPresent(p.sdlRenderer);
    });
}

namespace {
void readOnePixel(SDL_Renderer* renderer) {
    const SDL_Rect one{0, 0, 1, 1};
    Uint8 px[4];
    SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_RGBA32, px, 4);
}
}  // namespace

bool drawCompleteFrame(SdlPlatform& platform, const DrawList& list) {
    SdlPlatform::Impl& p = platform.impl();
    if (!p.renderer->draw(list)) return false;
    readOnePixel(p.sdlRenderer);
    p.renderer->present();
    return true;
}

void drawFloorFrame(SdlPlatform& platform) {
    SdlPlatform::Impl& p = platform.impl();
    if (!p.floorPicture) {
        std::vector<Uint32> pixels(std::size_t(kLogicalWidth) * kLogicalHeight);
        for (int y = 0; y < kLogicalHeight; ++y)
            for (int x = 0; x < kLogicalWidth; ++x)
                pixels[std::size_t(y) * kLogicalWidth + x] =
                    0xff000000u | Uint32(x * 255 / kLogicalWidth) << 16 |
                    Uint32(y * 255 / kLogicalHeight) << 8 | 0x60u;
        p.floorPicture = SDL_CreateTexture(p.sdlRenderer, SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_STATIC, kLogicalWidth, kLogicalHeight);
        if (p.floorPicture) {
            SDL_UpdateTexture(p.floorPicture, nullptr, pixels.data(), kLogicalWidth * 4);
            SDL_SetTextureBlendMode(p.floorPicture, SDL_BLENDMODE_NONE);
        }
    }
    SDL_SetRenderDrawColor(p.sdlRenderer, 40, 40, 40, 255);
    SDL_RenderClear(p.sdlRenderer);
    if (p.floorPicture) SDL_RenderCopy(p.sdlRenderer, p.floorPicture, nullptr, nullptr);
    readOnePixel(p.sdlRenderer);
    SDL_RenderPresent(p.sdlRenderer);
}

double measureFrameMicros(SdlPlatform& platform, const DrawList& list, int frames) {
    SdlPlatform::Impl& p = platform.impl();
    std::vector<std::uint8_t> pixels;
    return timeFrames(frames, [&] {
        p.renderer->draw(list);
        p.renderer->readWindow(pixels);
        p.renderer->present();
    });
}

// ---- test hooks ------------------------------------------------------------------------------
namespace sdltest {
bool gpuDevicePresent(const std::string& dev) { return ::gpuDevicePresent(dev); }

void setWindowSize(SdlPlatform& platform, int width, int height) {
    SDL_SetWindowSize(platform.impl().window, width, height);
    SDL_PumpEvents();
}

void pushMouse(SdlPlatform& platform, InputEvent::Kind kind, int x, int y, bool fromTouch) {
    SDL_Event e{};
    const Uint32 id = SDL_GetWindowID(platform.impl().window);
    const Uint32 which = fromTouch ? SDL_TOUCH_MOUSEID : 0;
    if (kind == InputEvent::Kind::PointerMove) {
        e.type = SDL_MOUSEMOTION;
        e.motion = {SDL_MOUSEMOTION, 0, id, which, 0, x, y, 0, 0};
    } else {
        e.type = kind == InputEvent::Kind::PointerDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.type = e.type;
        e.button.windowID = id;
        e.button.which = which;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = kind == InputEvent::Kind::PointerDown ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
    }
    SDL_PushEvent(&e);
}

void pushFinger(SdlPlatform& platform, InputEvent::Kind kind, float x, float y, long long finger) {
    SDL_Event e{};
    e.type = kind == InputEvent::Kind::PointerDown ? SDL_FINGERDOWN
             : kind == InputEvent::Kind::PointerUp ? SDL_FINGERUP
                                                   : SDL_FINGERMOTION;
    e.tfinger.type = e.type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.pressure = 1;
    e.tfinger.windowID = SDL_GetWindowID(platform.impl().window);
    SDL_PushEvent(&e);
}

void pushKey(SdlPlatform& platform, Key key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.type = SDL_KEYDOWN;
    e.key.windowID = SDL_GetWindowID(platform.impl().window);
    e.key.state = SDL_PRESSED;
    switch (key) {
        case Key::Escape: e.key.keysym.sym = SDLK_ESCAPE; break;
        case Key::AcBack: e.key.keysym.sym = SDLK_AC_BACK; break;
        case Key::PageDown: e.key.keysym.sym = SDLK_PAGEDOWN; break;
        case Key::F11: e.key.keysym.sym = SDLK_F11; break;
        case Key::F12: e.key.keysym.sym = SDLK_F12; break;
    }
    e.key.keysym.scancode = SDL_GetScancodeFromKey(e.key.keysym.sym);
    SDL_PushEvent(&e);
}

void pushWheel(SdlPlatform& platform, int notches, bool flipped) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = SDL_GetWindowID(platform.impl().window);
    e.wheel.y = flipped ? -notches : notches;
    e.wheel.preciseY = float(e.wheel.y);
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&e);
}

void pushWindowEvent(SdlPlatform& platform, WindowEvent event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.type = SDL_WINDOWEVENT;
    e.window.timestamp = SDL_GetTicks();
    e.window.windowID = SDL_GetWindowID(platform.impl().window);
    switch (event) {
        case WindowEvent::Minimised: e.window.event = SDL_WINDOWEVENT_MINIMIZED; break;
        case WindowEvent::Restored: e.window.event = SDL_WINDOWEVENT_RESTORED; break;
        case WindowEvent::Hidden: e.window.event = SDL_WINDOWEVENT_HIDDEN; break;
        case WindowEvent::Shown: e.window.event = SDL_WINDOWEVENT_SHOWN; break;
        case WindowEvent::Exposed: e.window.event = SDL_WINDOWEVENT_EXPOSED; break;
        case WindowEvent::FocusLost: e.window.event = SDL_WINDOWEVENT_FOCUS_LOST; break;
        case WindowEvent::FocusGained: e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED; break;
    }
    SDL_PushEvent(&e);
}

void pushQuit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

void pushDeviceReset() {
    SDL_Event e{};
    e.type = SDL_RENDER_DEVICE_RESET;
    SDL_PushEvent(&e);
}

bool fullscreen(SdlPlatform& platform) { return platform.impl().fullscreen(); }

bool readFrame(SdlPlatform& platform, Image& out) {
    std::string why;
    out = Image("frame", kLogicalWidth, kLogicalHeight);
    return platform.impl().renderer->readFrame(out.rgba, why);
}

bool drawAndReadWindow(SdlPlatform& platform, const DrawList& list, Image& out) {
    SdlRenderer& renderer = *platform.impl().renderer;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(platform.impl().sdlRenderer, &w, &h);
    out = Image("window", w, h);
    const bool read = renderer.draw(list) && renderer.readWindow(out.rgba);
    renderer.present();
    for (std::size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
    return read;
}

bool loadPng(const std::string& path, Image& out) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) return false;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return false;
    out = Image(path, rgba->w, rgba->h);
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(out.pixel(0, y), static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch,
                    std::size_t(rgba->w) * 4);
    SDL_FreeSurface(rgba);
    return true;
}

bool xGeometry(SdlPlatform& platform, int& x, int& y, int& width, int& height) {
#if TWIRL_HAVE_X11
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    SDL_Window* window = platform.impl().window;
    if (!SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11) return false;
    Display* d = wm.info.x11.display;
    XSync(d, False);
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, wm.info.x11.window, &a)) return false;
    Window child = 0;
    if (!XTranslateCoordinates(d, wm.info.x11.window, DefaultRootWindow(d), 0, 0, &x, &y, &child))
        return false;
    width = a.width;
    height = a.height;
    return true;
#else
    (void)platform, (void)x, (void)y, (void)width, (void)height;
    return false;
#endif
}

bool xFrameGeometry(SdlPlatform& platform, int& x, int& y, int& width, int& height) {
#if TWIRL_HAVE_X11
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (!SDL_GetWindowWMInfo(platform.impl().window, &wm) || wm.subsystem != SDL_SYSWM_X11)
        return false;
    Display* d = wm.info.x11.display;
    XSync(d, False);
    // The window manager's frame is the ancestor that is a child of the root window.
    Window w = wm.info.x11.window, root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    for (;;) {
        if (!XQueryTree(d, w, &root, &parent, &children, &count)) return false;
        if (children) XFree(children);
        if (parent == root || parent == 0) break;
        w = parent;
    }
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, w, &a)) return false;
    x = a.x;
    y = a.y;
    width = a.width + 2 * a.border_width;
    height = a.height + 2 * a.border_width;
    return true;
#else
    (void)platform, (void)x, (void)y, (void)width, (void)height;
    return false;
#endif
}

bool windowManagerOn(const std::string& displayName) {
#if TWIRL_HAVE_X11
    Display* d = XOpenDisplay(displayName.c_str());
    if (!d) return false;
    bool found = false;
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
    if (check != None) {
        Atom type = None;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        found = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type,
                                   &format, &n, &after, &data) == Success &&
                type == XA_WINDOW && n == 1;
        if (data) XFree(data);
    }
    XCloseDisplay(d);
    return found;
#else
    (void)displayName;
    return false;
#endif
}

bool builtWithX11() {
#if TWIRL_HAVE_X11
    return true;
#else
    return false;
#endif
}

std::string clipboardText() {
    if (!SDL_WasInit(SDL_INIT_VIDEO) || !SDL_HasClipboardText()) return "";
    char* text = SDL_GetClipboardText();
    std::string out = text ? text : "";
    SDL_free(text);
    return out;
}

}  // namespace sdltest
