#pragma once
// Hooks for the backend's own tests: they feed the window events as the desktop would, through
// SDL's event queue (so SDL's letterbox mapping applies), without exposing SDL types.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend/sdl/SdlPlatform.h"

namespace sdltest {
void setWindowSize(SdlPlatform& platform, int width, int height);
// A left-button press/motion/release at window pixel (x, y); `fromTouch` marks the mouse event
// that SDL synthesizes from a finger.
void pushMouse(SdlPlatform& platform, InputEvent::Kind kind, int x, int y, bool fromTouch = false);
// A finger at normalised window coordinates (0..1 across the whole window).
void pushFinger(SdlPlatform& platform, InputEvent::Kind kind, float x, float y, long long finger);
enum class Key { Escape, AcBack, PageDown, F11, F12 };
void pushKey(SdlPlatform& platform, Key key);
// A wheel turn of `notches` (up positive); `flipped` as a natural-scrolling device reports it.
void pushWheel(SdlPlatform& platform, int notches, bool flipped);
// A window event as SDL sends it when the window manager minimises, hides, restores or focuses
// the window (SDL's own flags stay as they were: the backend follows the events).
enum class WindowEvent { Minimised, Restored, Hidden, Shown, Exposed, FocusLost, FocusGained };
void pushWindowEvent(SdlPlatform& platform, WindowEvent event);
void pushQuit();
// The render device was lost (as a GPU reset or a driver update loses it): every texture is gone.
void pushDeviceReset();
bool fullscreen(SdlPlatform& platform);
// The last rendered frame at the logical size (what a screenshot holds).
bool readFrame(SdlPlatform& platform, Image& out);
// Draws a frame and reads what the window shows before presenting it (RGBA, opaque, at the
// window's size).
bool drawAndReadWindow(SdlPlatform& platform, const DrawList& list, Image& out);
// Decodes a PNG file (through SDL_image) into RGBA.
bool loadPng(const std::string& path, Image& out);
// Where the X server has the window (x, y, width, height on the display), as opposed to what
// SDL believes; false when the window is not on X11.
bool xGeometry(SdlPlatform& platform, int& x, int& y, int& width, int& height);
// The same for the window manager's frame around the window (the window itself without one).
bool xFrameGeometry(SdlPlatform& platform, int& x, int& y, int& width, int& height);
// Whether a window manager that follows the desktop conventions runs on the X display.
bool windowManagerOn(const std::string& displayName);
bool builtWithX11();  // whether the backend can look at X11 at all
// Whether the device folder (normally /dev) shows a GPU, so that `auto` tries OpenGL ES at all.
bool gpuDevicePresent(const std::string& dev);
// What SDL's clipboard holds (empty when nothing or no video).
std::string clipboardText();
// Untextured triangles (three corners each, `blend` per triangle: blended or written as they are)
// drawn into a w x h picture holding `background` (ARGB8888) inside clip {x, y, w, h}: by SDL's
// software renderer into `bySdl`, and by the renderer's own fill into `ours` when `oneByOne`
// says it would use it. False if SDL could not draw.
struct TestCorner {
    float x, y;
    std::uint8_t r, g, b, a;
};
bool fillTrianglesBothWays(int w, int h, const std::vector<std::uint32_t>& background,
                           const std::vector<TestCorner>& corners, const std::vector<bool>& blend,
                           const int clip[4], std::vector<std::uint32_t>& bySdl,
                           std::vector<std::uint32_t>& ours, bool& oneByOne);
// A picture (ARGB8888 texels, tw x th) added one to one at (x, y) with a tint `mod` (r, g, b, a)
// onto a w x h frame holding `background` (ARGB8888, or without alpha), inside clip {x, y, w, h}:
// by SDL's software renderer into `bySdl`, and by the renderer's own add into `ours` (both read
// back as ARGB8888). False if SDL could not draw.
bool addBothWays(int w, int h, bool frameAlpha, const std::vector<std::uint32_t>& background,
                 const std::vector<std::uint32_t>& texels, int tw, int th, int x, int y,
                 const std::uint8_t mod[4], const int clip[4], std::vector<std::uint32_t>& bySdl,
                 std::vector<std::uint32_t>& ours);
}  // namespace sdltest
