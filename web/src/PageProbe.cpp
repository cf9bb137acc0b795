#include "web/src/PageProbe.h"

#include <emscripten.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "platform/Banner.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Registry.h"
#include "platform/Render.h"
#include "platform/Tween.h"
#include "platform/UI.h"

namespace {

// A button counts as at rest once no tween that ends is still to run anywhere on the screen, and
// its centre has stayed put for half a second of the game's time since: the menu's buttons spring
// in once its cover has faded, the result page slides in, and a tap before that lands where the
// button is not yet, or on one still grown from nothing. The half second also covers the game's
// own short waits after a screen changes (a new throw counts 0.2 s after the game scene resets).
// (Tweens that loop, a button that pulses, never end and do not move its centre.)
constexpr long kRestFrames = 30;

struct Spot {
    bool shown = false, hit = false;
    float x = 0, y = 0, w = 0, h = 0;
    std::string text;  // its first label's, as the runner's `text` reads it
    long stillSince = 0;
};

Engine* gEngine = nullptr;
std::string gScene, gNotice;
// The buttons a test has asked about, followed from then on at every frame.
std::map<std::string, Spot> gWatched;

Spot measure(Engine& engine, const std::string& name, const Spot& last) {
    Spot s;
    GameObject* o = Registry::find(name);
    if (o && o->activeInHierarchy()) {
        const Vec3 c = o->transform().position();
        s.shown = true;
        s.x = c.x + kLogicalWidth / 2.0f;
        s.y = c.y + kLogicalHeight / 2.0f;
        if (HitArea* area = o->getComponent<HitArea>()) {
            const Vec3 k = o->transform().lossyScale();
            s.w = std::abs(area->size.x * k.x);
            s.h = std::abs(area->size.y * k.y);
            s.hit = engine.hitTest({s.x, s.y}) == area;
        }
        if (Text* label = findLabel(*o)) s.text = label->text();
    }
    const bool moved = engine.tweens().settling() || s.shown != last.shown ||
                       std::abs(s.x - last.x) > 0.01f || std::abs(s.y - last.y) > 0.01f;
    s.stillSince = moved ? engine.frame() : last.stillSince;
    return s;
}

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

}  // namespace

void probeFrame(Engine& engine) {
    gEngine = &engine;
    for (auto& [name, spot] : gWatched) spot = measure(engine, name, spot);
    if (engine.sceneName() != gScene) {
        gScene = engine.sceneName();
        EM_ASM({ window.twirlState.scene = UTF8ToString($0); }, gScene.c_str());
    }
    Banner* banner = Banner::current();
    const std::string notice =
        banner && banner->gameObject().activeInHierarchy() && banner->headline
            ? banner->headline->text()
            : "";
    if (notice != gNotice) {
        gNotice = notice;
        EM_ASM({ window.twirlState.notice = UTF8ToString($0); }, gNotice.c_str());
    }
    EM_ASM({ window.twirlState.frame = $0; }, double(engine.frame()));
}

// The shell's Module.twirlButton(NAME): JSON, "null" for a name no scene registered. Any named
// object answers (shown, where, its label's text); hit and size are a button's.
extern "C" EMSCRIPTEN_KEEPALIVE const char* twirl_button(const char* name) {
    static std::string json;
    if (!gEngine || !name || !Registry::known(name)) return "null";
    auto it = gWatched.find(name);
    if (it == gWatched.end()) {
        Spot first = measure(*gEngine, name, Spot{});
        first.stillSince = gEngine->frame();  // not known to rest until it has been watched
        it = gWatched.emplace(name, first).first;
    }
    const Spot& s = it->second;
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "{\"shown\":%s,\"hit\":%s,\"resting\":%s,\"x\":%.1f,\"y\":%.1f,\"w\":%.1f,\"h\":%"
                  ".1f,\"text\":",
                  s.shown ? "true" : "false", s.hit ? "true" : "false",
                  s.shown && gEngine->frame() - s.stillSince >= kRestFrames ? "true" : "false", s.x,
                  s.y, s.w, s.h);
    json = buf + jsonString(s.text) + "}";
    return json.c_str();
}
