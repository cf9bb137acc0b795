#pragma once
// The seams between the engine and the machine: what a backend draws, plays and opens. The
// headless backend records; the SDL/OpenAL backend makes it real. Game code never sees these.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/AudioClip.h"
#include "platform/Image.h"
#include "platform/Mesh.h"
#include "platform/Types.h"

// ---- Drawing -------------------------------------------------------------------------------
// Coordinates of a draw list are logical screen pixels, 720 x 1280, origin at the top-left,
// y down (the backend scales them to the window).
constexpr int kLogicalWidth = 720;
constexpr int kLogicalHeight = 1280;

enum class BlendMode { Alpha, Additive };

struct DrawVertex {
    float x, y;
    float u, v;
    Color color;  // straight (not premultiplied) alpha, 0 to 1
};

enum class TextAlign { Left, Center, Right };

struct TextDraw {
    std::string text;
    float x, y;           // centre of the text box
    float width, height;  // the box; text is aligned in it horizontally and centred vertically
    float size;           // font size in logical pixels
    float rotation = 0;   // degrees, counter-clockwise on screen
    TextAlign align = TextAlign::Center;
    Color color;
    bool bold = true;
};

// A mesh drawn whole by a backend that turns, lights and depth-tests it itself (the page, on the
// GPU): what MeshRenderer otherwise turns into sorted triangles on the processor.
struct MeshDraw {
    MeshPtr mesh;
    Mat4 model{1.0f};             // the mesh's space to the world's (canvas pixels, y up)
    Color color;                  // the material's, times each corner's
    bool lit = true;              // shaded by the scene's light, with a highlight
    float cameraDistance = 2400;  // of the perspective that puts the world on the screen
    // Where it can land on the screen, in logical pixels (the box of its bounds' corners).
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct DrawCommand {
    enum class Kind { Triangles, Text, Mesh } kind = Kind::Triangles;
    ImagePtr texture;  // null: untextured (vertex colours only)
    BlendMode blend = BlendMode::Alpha;
    std::vector<DrawVertex> vertices;  // three per triangle
    TextDraw text;                     // for Kind::Text
    MeshDraw mesh;                     // for Kind::Mesh
};

// A rectangle of the screen, in screen pixels (y down).
struct ScreenRect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool holds(float ax0, float ay0, float ax1, float ay1) const {
        return ax0 >= x0 && ay0 >= y0 && ax1 <= x1 && ay1 <= y1;
    }
    bool holdsScreen() const;  // all of the screen
};

struct DrawList {
    Color clearColor = Color::black();
    std::vector<DrawCommand> commands;
    void clear() { commands.clear(); }
};

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual void render(const DrawList& list) = 0;
    // Whether it draws a mesh whole (Kind::Mesh) on the GPU; otherwise meshes reach it as the
    // triangles the processor turned, lit and sorted.
    virtual bool drawsMeshes() const { return false; }
    // Writes the last rendered frame as a PNG; false (and an error line) when it cannot.
    virtual bool screenshot(const std::string& path) = 0;
};

// How wide a line of text is drawn in the game's fonts: the SDL backend measures it with the font
// itself; without a font an estimate stands in.
class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    // Logical pixels; 0 when it cannot be told (then the caller estimates).
    virtual float width(const std::string& text, float size, bool bold) = 0;
};

// ---- Sound ---------------------------------------------------------------------------------
// A voice is one playing sound. Ids are never reused within a run.
using VoiceId = std::uint64_t;

struct VoiceParams {
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool mute = false;
    bool operator==(const VoiceParams&) const = default;
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual VoiceId start(const AudioClipPtr& clip, const VoiceParams& params) = 0;
    virtual void update(VoiceId id, const VoiceParams& params) = 0;
    virtual void stop(VoiceId id) = 0;
    virtual void pause(VoiceId id) = 0;
    virtual void resume(VoiceId id) = 0;
    virtual bool playing(VoiceId id) = 0;  // false once it ended, was stopped or never existed
    // Game time moves on by dt seconds (the headless backend ends voices by it).
    virtual void advance(float dt) { (void)dt; }
    // The loudness of everything, 0 to 1, on top of each voice's own volume: the window fades
    // the game's sound out while it is in the background.
    virtual void setMasterGain(float gain) { (void)gain; }
};

// ---- Links ---------------------------------------------------------------------------------
class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    virtual void open(const std::string& url) = 0;
};

// ---- Vibration -----------------------------------------------------------------------------
// A device that can vibrate (a phone's browser). `pattern`: milliseconds on, off, on, ...
class Vibrator {
public:
    virtual ~Vibrator() = default;
    virtual void vibrate(const std::vector<int>& pattern) = 0;
};

// ---- Sharing -------------------------------------------------------------------------------
// A result to share: a picture (a card) and a line of text. The desktop saves the picture as a PNG
// in the data folder's screenshots/ and puts the text on the clipboard; the browser offers the
// system's share sheet where there is one, else a download and the clipboard.
struct ShareResult;
struct ShareRequest {
    ImagePtr picture;
    std::string text;
    std::string name;  // a file name stem, such as "twirl-card"
    // Where the outcome goes when it is only known later (the browser's share sheet and clipboard
    // answer after the frame): the sharer then returns `pending` and calls this once, between
    // frames, with the real outcome.
    std::function<void(const ShareResult&)> settled;
};

struct ShareResult {
    std::string savedTo;     // where the picture went (empty: nowhere)
    bool downloaded = false; // savedTo is the name of a download the browser was handed
    bool copied = false;     // the text is on the clipboard
    bool sheet = false;      // the system's share sheet took both
    bool cancelled = false;  // the player closed the share sheet without sharing
    bool pending = false;    // not known yet: `settled` will be called
    std::string problem;     // why nothing could be shared, for the log
};

class Sharer {
public:
    virtual ~Sharer() = default;
    virtual ShareResult share(const ShareRequest& request) = 0;
};

// ---- Window and input ----------------------------------------------------------------------
// Pointer positions are logical screen pixels with the origin at the bottom-left (as the game
// sees them). Mouse and touch both arrive as the pointer.
// Key: a key the game hears (`key`); Wheel: the mouse wheel or a touchpad's scroll, `y` notches
// (up positive, fractions from touchpads).
struct InputEvent {
    enum class Kind { PointerDown, PointerMove, PointerUp, Quit, Key, Wheel } kind;
    float x = 0, y = 0;
    double time = 0;  // when it was stamped, on the clock of WindowBackend::now()
    Key key = Key::Back;
    bool touch = false;  // PointerUp: a finger left the screen (the pointer is then over nothing)
};

class WindowBackend {
public:
    virtual ~WindowBackend() = default;
    // Appends the events since the last call, each stamped with the time it was pumped. Keys the
    // window handles itself (fullscreen, screenshot) never reach the game; closing the window
    // gives Quit, Esc and the back key give Key::Back.
    virtual void poll(std::vector<InputEvent>& out) = 0;
    // Seconds since an arbitrary start, for the fixed-step loop.
    virtual double now() = 0;
    // False while the window is minimised or hidden: then nothing needs drawing.
    virtual bool visible() { return true; }
    // Whether the last poll's events minimised or hid the window, even if it is back already (a
    // browser tab gets no frames while hidden: its next frame sees it go and come back).
    virtual bool wasAway() { return false; }
    // Whether the window has the keyboard focus (the player is looking at the game).
    virtual bool focused() { return true; }
    // The display's refresh rate in Hz (60 when it cannot be told).
    virtual double refreshRate() { return 60; }
    // Sleeps until an event arrives or `seconds` have passed.
    virtual void waitEvents(double seconds) { (void)seconds; }
};
