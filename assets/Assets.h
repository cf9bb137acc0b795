#pragma once
// The game's procedural asset kit: every mesh, picture and sound Twirl shows or plays is generated
// here by our own code, from fixed seeds, so two runs (and both backends) see identical data.
// Everything is generated lazily on first request and cached in memory. Any thread may ask: the
// start-up warm-up (warmUp below) makes assets on a worker thread while the main thread builds the
// first scene, and each cached asset is made once, by whichever thread asks first, the others
// waiting for it (assets/Cache.h). An asset whose making failed is made again on the next request.
#include <string>
#include <string_view>
#include <vector>

#include "platform/AudioClip.h"
#include "platform/Image.h"
#include "platform/Mesh.h"
#include "platform/Types.h"

namespace assets {

// ---- Spinners ---------------------------------------------------------------------------------

constexpr int kSpinnerCount = 30;  // slots 0..29

enum class LobeShape : int {
    Round,     // a plain disc around the weight
    Teardrop,  // a disc drawn out into a point, outward
    Blade,     // a disc with a tail swept back against the turn
    Ring,      // a thin band of body around a large weight, on a slim arm
    StarTip,   // a crown of points (one point on crowded spinners)
    Gem,       // a diamond (rounded square turned 45 degrees)
    Petal,     // a long ellipse along the arm
};
constexpr int kLobeShapeCount = 7;

// How one spinner looks. Lengths are logical pixels. Slot k's design is richer than slot k-1's:
// plain plastic first, then two-tone bodies and new shapes, metal trims and finally gold.
struct SpinnerDesign {
    const char* name = "";  // the spinner's name, as the shop shows it
    int lobes = 3;          // 2..6
    LobeShape lobeShape = LobeShape::Round;
    Color body;               // main plastic colour
    Color accent;             // lobe tips, rim and caps
    Color glow;               // the colour the scene gives the spinner's glow layers
    Color metal;              // the bearing rings (steel, silver, gold, copper, black chrome)
    float radius = 170;       // outer radius of the outline
    float hubRadius = 44;     // radius of the raised centre bearing
    float coreRadius = 59;    // radius of the body's round middle that the lobes grow out of
    float thickness = 26;     // body thickness, front face to back face
    float bevel = 5;          // chamfer between the faces and the side wall
    float lobeSize = 46;      // radius of a lobe's disc
    float weightRadius = 26;  // radius of the bearing ring in each lobe
    float tipMix = 0;         // 0: one-colour face; 1: the face fades fully to `accent` at the tips
    bool accentRim = false;   // bevel and side wall in the accent colour
};

// Slot 0..29; a slot outside that range is held within it (and a warning is logged).
const SpinnerDesign& spinnerDesign(int slot);

// The solid spinner body of a slot: lobes, hub, bearing rings, bevelled side wall, front (+z) and
// back faces. Centred on the origin, facing +z; a closed, outward-facing surface.
MeshPtr spinnerMesh(int slot);
// The same body cut about half as finely, for the shop's small previews: the same outline,
// bearings and colours, a third of the triangles' cost where a spinner is a fifth of the screen.
MeshPtr spinnerPreviewMesh(int slot);

// Model-space centres of the slot's lobes (z = 0), in the order the lobes are built: lobe 0
// points straight up (+y), the others follow counter-clockwise.
std::vector<Vec3> spinnerLobeCentres(int slot);

// A gold coin: a disc with a raised rim and a raised centre on both faces, facing +z.
MeshPtr coinMesh();
// A closed cylinder around the z axis, centred on the origin (not cached).
MeshPtr discMesh(float radius, float thickness, Color color, int segments = 32);
// A closed box centred on the origin (not cached).
MeshPtr boxMesh(Vec3 size, Color color);

// ---- Textures ---------------------------------------------------------------------------------
//
// Names (RGBA, straight alpha; sizes in pixels):
//   "white"                       4 x 4 solid white, for flat-colour quads
//   "gradient"                    4 x 64, white, alpha 1 at the top fading to 0 at the bottom
//   "gradient_shade"              4 x 64, opaque, white at the top to 55% grey at the bottom
//   "circle", "ring"              128 x 128 anti-aliased white disc / thin ring
//   "shadow"                      128 x 64 soft black ellipse, to lay under an object
//   "panel"                       256 x 256 white rounded panel (corner radius 34) with a soft
//                                 shadow; the panel itself spans pixels 14..242 across
//   "panel_dark"                  256 x 256 the same shape, dark navy with a light border
//   "button"                      256 x 112 glossy white pill, to tint
//   "button_green", "button_blue", "button_orange", "button_pink", "button_grey"
//                                 256 x 112 glossy coloured pills
//   "round_button", "round_button_green", ... "round_button_grey"
//                                 128 x 128 glossy discs in the same colours
//   "coin"                        128 x 128 gold coin with a star
//   "hand"                        128 x 160 white cartoon hand, index finger pointing up; the
//                                 fingertip is at pixel (58, 6)
//   "glow"                        128 x 128 white disc with a smooth alpha falloff (additive glow)
//   "ring_glow"                   128 x 128 white soft ring
//   "sparkle"                     64 x 64 white four-pointed twinkle
//   "vignette"                    180 x 320 black, transparent centre darkening to the edges
//   "speedometer"                 256 x 256 dial face: a gauge arc from -120 to +120 degrees
//                                 around the image centre (0 = straight up, clockwise positive),
//                                 green to red, with ticks
//   "speedometer_fill"            256 x 256 the coloured gauge arc alone (for a radial fill)
//   "needle"                      256 x 256 the gauge needle pointing straight up from the image
//                                 centre; turn the image about its centre
//   "background0".."background5"  360 x 640 opaque, dark-ish pictures to show behind the spinner
//   "spinner0".."spinner29"       160 x 160 flat picture of each spinner (shop thumbnails)
//   "icon_shop", "icon_3d", "icon_bg", "icon_back", "icon_video", "icon_share", "icon_rate",
//   "icon_home", "icon_music", "icon_music_off", "icon_sound", "icon_sound_off", "icon_close",
//   "icon_play", "icon_lock", "icon_check", "icon_gift", "icon_settings", "icon_trophy"
//                                 128 x 128 white glyphs on transparent, to tint
// An unknown name gives a small magenta picture (and a warning in the log).
ImagePtr texture(std::string_view name);

// The card a player shares: 720 x 720, the spinner in `slot`, the spins of a throw and the best
// throw, with the game's name. Made anew at each call (it is not cached).
ImagePtr shareCard(int slot, int spins, int best);
// The card of a spinner just won: 720 x 720, the spinner in `slot`, "NEW SPINNER" and its name.
ImagePtr giftCard(int slot);

// The game's icon, size x size pixels: a spinner over the middle of one of the backgrounds, taking
// `spinnerShare` of the width. A maskable icon (a browser's home screen) keeps the spinner within
// the safe zone every mask shape leaves, the middle circle of 80 % of the width: 0.6 does.
constexpr float kIconSpinnerShare = 0.8f;
constexpr float kMaskableIconSpinnerShare = 0.6f;
ImagePtr appIcon(int size, float spinnerShare = kIconSpinnerShare);

// ---- Sounds -----------------------------------------------------------------------------------
//
// Names (mono 16-bit, 44100 Hz, peaks at about -3 dBFS):
//   "click0".."click11"   spinner clicks, 20-60 ms: 0 plastic tick, 1 metal tink, 2 wooden
//                         knock, 3 little bell, 4 bubble pop, 5 soft felt click, 6 glass ting,
//                         7 rubber tock, 8 double clack, 9 electric zap, 10 ratchet, 11 blip
//   "Button", "RestBtn"   soft interface taps
//   "Swipe"               a whoosh
//   "CoinEffect"          a short shower of coin pings
//   "Result"              the result jingle, about 1.5 s
//   "MoneyCoinBtn"        a two-note coin ping
//   "BestScore"           a fanfare, about 2 s
//   "CoinScore1", "CoinScore2"  single coin pings, two pitches
//   "CoinDeduct"          a cash-register purchase
//   "Unlock"              an unlock sparkle, about 1 s
//   "BG"                  the menu music, 32 s, loops seamlessly
// An unknown name gives a 10 ms silent clip of that name (and a warning in the log).
// The returned clip's `name` is the name asked for.
AudioClipPtr clip(std::string_view name);

// ---- Catalogue and uncached generation ----------------------------------------------------------

// Every texture and clip name listed above.
const std::vector<std::string>& textureNames();
const std::vector<std::string>& clipNames();

// Generate afresh, bypassing the cache (for tests and tools). Unknown names give nullptr.
ImagePtr generateTexture(std::string_view name);
AudioClipPtr generateClip(std::string_view name);
MeshPtr generateSpinnerMesh(int slot);
MeshPtr generateSpinnerPreviewMesh(int slot);

}  // namespace assets

namespace assets {
// Starts making every asset on a worker thread, so that the first scene finds most of them made
// (its own requests wait for an entry the worker is making, or make it themselves). Output is the
// same as without it. The worker stops at exit.
void warmUp();
// Stops the worker and waits for it (before exit, while the caches still exist).
void stopWarmUp();
// Makes the next asset of the worker's order on the caller's thread; false once all are made.
// A host without threads (the page) calls it between frames while the splash shows. Not to be
// mixed with warmUp().
bool warmUpNext();
}  // namespace assets
