// Every control a finger presses is large enough for a fingertip on a small phone: at least 44 CSS
// pixels both ways on a screen 390 CSS pixels wide, where the 720-pixel-wide game screen is drawn
// at 390 / 720 of its size. Read from the scenes' layout: each hit area at its resting size.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "ingame_fixture.h"
#include "platform/UI.h"

namespace {

constexpr float kPhoneWidthCss = 390, kFingerCss = 44;
constexpr float kSmallest = kFingerCss * 720 / kPhoneWidthCss;  // in game pixels: 81.2

// The path of an object, for the message.
std::string pathOf(const GameObject& o) {
    return o.parent() ? pathOf(*o.parent()) + "/" + o.name() : o.name();
}

// A hit area's size on the screen at rest: scaled by its object and every parent, where a scale
// of 0 (a button waiting to grow in) counts as its resting 1.
Vec2 restingSize(const HitArea& h) {
    Vec2 s = h.size;
    for (const GameObject* o = &h.gameObject(); o; o = o->parent()) {
        Vec3 k = o->transform().localScale();
        s.x *= k.x == 0 ? 1 : std::abs(k.x);
        s.y *= k.y == 0 ? 1 : std::abs(k.y);
    }
    return s;
}

void visit(GameObject& o, const std::function<void(HitArea&)>& f) {
    if (auto* h = o.getComponent<HitArea>()) f(*h);
    for (auto& c : o.children()) visit(*c, f);
}

class TouchTargets : public InGameTest {};

TEST_F(TouchTargets, EveryControlOfEveryScreenIsAFingertipWide) {
    for (const char* scene : {"Menu", "InGame"}) {
        SCOPED_TRACE(scene);
        start();
        engine().loadScene(scene);
        steps(60 * 4);  // entrances over
        int areas = 0;
        for (auto& root : engine().roots()) {
            visit(*root, [&](HitArea& h) {
                ++areas;
                const Vec2 s = restingSize(h);
                EXPECT_GE(std::min(s.x, s.y), kSmallest)
                    << pathOf(h.gameObject()) << " is " << s.x << " x " << s.y << " game pixels";
            });
        }
        EXPECT_GT(areas, 5) << "the scene's controls were found";
    }
}

}  // namespace
