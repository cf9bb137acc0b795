#pragma once
// The tweening library. Arguments are a struct with designated initialisers, so a call reads
// like a row of a table:
//
//     tween::moveFrom(page, {.x = -1500, .time = 0.5f, .ease = Ease::InBounce,
//                            .space = Space::Local});
//
// Unnamed arguments take the defaults: 1 s, no delay, ease-out exponential, no loop, world space.
// A new move tween on an object replaces one still running on it. A looping tween waits its
// delay again before each repetition. stopAll ends an object's tweens where they are, with no
// callbacks. Callbacks target a component and are skipped once its object is gone.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Ease.h"
#include "platform/GameObject.h"

enum class Loop { None, Loop, PingPong };

struct TweenCallback {
    Ref<Component> target;
    std::function<void()> fn;
    explicit operator bool() const { return bool(fn); }
};
struct TweenValueCallback {
    Ref<Component> target;
    std::function<void(float)> fn;
    explicit operator bool() const { return bool(fn); }
};

// A method of a component as a callback: call(this, &coinsAnim::destroyCoin).
template <class C>
TweenCallback call(C* target, void (C::*method)()) {
    return {Ref<Component>(target), [target, method] { (target->*method)(); }};
}
template <class C>
TweenValueCallback callValue(C* target, void (C::*method)(float)) {
    return {Ref<Component>(target), [target, method](float v) { (target->*method)(v); }};
}

struct TweenArgs {
    // The coordinates a tween names; those not named keep their value.
    std::optional<float> x, y, z;
    float time = 1;
    float delay = 0;
    Ease ease = Ease::OutExpo;
    Loop loop = Loop::None;
    Space space = Space::World;
    TweenCallback onComplete{};
};

struct ColorArgs {
    Color color;
    float time = 1;
    float delay = 0;
    Ease ease = Ease::OutExpo;
    Loop loop = Loop::None;
    TweenCallback onComplete{};
};

struct FadeArgs {
    float alpha = 0;
    float time = 1;
    float delay = 0;
    Ease ease = Ease::OutExpo;
    Loop loop = Loop::None;
    TweenCallback onComplete{};
};

struct ValueArgs {
    float from = 0;
    float to = 1;
    float time = 1;
    float delay = 0;
    Ease ease = Ease::OutExpo;
    Loop loop = Loop::None;
    TweenValueCallback onUpdate{};
    TweenCallback onComplete{};
};

namespace tween {
void moveTo(GameObject& target, const TweenArgs& args);
void moveFrom(GameObject& target, const TweenArgs& args);
void scaleTo(GameObject& target, const TweenArgs& args);
void scaleFrom(GameObject& target, const TweenArgs& args);
void scaleBy(GameObject& target, const TweenArgs& args);     // multiplies the named axes
void punchScale(GameObject& target, const TweenArgs& args);  // shakes by the named amounts
void punchRotation(GameObject& target, const TweenArgs& args);  // degrees about named axes
void fadeTo(GameObject& target, const FadeArgs& args);    // alpha of its image, label or renderer
void colorTo(GameObject& target, const ColorArgs& args);  // colour of the same
void value(GameObject& target, const ValueArgs& args);
void stopAll(GameObject& target);
int count(const GameObject& target);  // running tweens on the object
}  // namespace tween

// The engine's tween step.
class TweenSystem {
public:
    struct Tween;
    TweenSystem();
    ~TweenSystem();
    void add(std::unique_ptr<Tween> t);
    void stopAll(const GameObject& target);
    void stopMoves(const GameObject& target);
    int count(const GameObject& target) const;
    // Whether a tween that ends (not a loop) is still waiting or running on the object.
    bool settling(const GameObject& target) const;
    void advance(float dt);  // step 7 of the frame

private:
    std::vector<std::unique_ptr<Tween>> tweens_;
};
