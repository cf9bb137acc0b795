/*
 * Moves, scales, rotates, recolours and counts values over time, measured in whole frames at 60 to
 * the second. The functions in namespace tween turn their arguments into a Tween record and hand
 * it to the current engine's TweenSystem, whose advance runs once a frame. There a tween waits out
 * its delay, takes its start values, writes an eased value each frame and then ends or repeats.
 * Stopping a tween only marks it dead; advance skips dead tweens and erases them at its end.
 */
#include "platform/Tween.h"

#include <algorithm>
#include <cmath>

#include "platform/Engine.h"
#include "platform/Render.h"

namespace {
enum class Kind { MoveTo, MoveFrom, ScaleTo, ScaleFrom, ScaleBy, PunchScale, PunchRotation, Fade, Colour, Value };

// Rounds to the nearest frame, so 0.5 s gives 30, and turns a negative time into 0.
long framesOf(float secs) {
    long n = std::lround(double(secs) * 60.0);
    return n < 0 ? 0 : n;
}

Vec3 withNamed(Vec3 base, const TweenArgs& a) {
    if (a.x) base.x = *a.x;
    if (a.y) base.y = *a.y;
    if (a.z) base.z = *a.z;
    return base;
}

Renderer* colourTarget(GameObject& o) { return o.getComponent<Renderer>(); }
}  // namespace

struct TweenSystem::Tween {
    Kind kind;
    Ref<GameObject> target;
    TweenArgs args;
    long durationFrames = 1;
    long delayFrames = 0;
    long delayLeft = 0;
    long elapsed = 0;
    bool started = false;
    // Flipped after each PingPong pass. The punches ignore it, as they work from the unreversed
    // progress.
    bool forward = true;
    bool dead = false;
    Vec3 from{0}, to{0}, amount{0};
    Quat baseRotation{1, 0, 0, 0};
    Color fromColour, toColour;
    float fromValue = 0, toValue = 0;
    TweenValueCallback onUpdate;

    Vec3 read() const {
        Transform& t = target->transform();
        bool local = args.space == Space::Local;
        switch (kind) {
            case Kind::MoveTo:
            case Kind::MoveFrom: return local ? t.localPosition() : t.position();
            default: return t.localScale();
        }
    }
    void writeVec(const Vec3& v) {
        Transform& t = target->transform();
        if (kind == Kind::MoveTo || kind == Kind::MoveFrom) {
            if (args.space == Space::Local)
                t.setLocalPosition(v);
            else
                t.setPosition(v);
        } else {
            t.setLocalScale(v);
        }
    }
    // Values taken when the tween first runs (after its first delay).
    void begin() {
        switch (kind) {
            case Kind::MoveTo:
            case Kind::ScaleTo:
                // The start is read only now, so a delayed tween sets off from where the object is
                // once the delay is over. Axes that were not named get the same start and end, and
                // are written back at that value on every frame.
                from = read();
                to = withNamed(from, args);
                break;
            case Kind::ScaleBy: {
                from = read();
                // An axis that was not named is multiplied by 1: a scale of (2, 2, 2) with only x
                // = 1.5 ends at (3, 2, 2).
                to = from * Vec3(args.x.value_or(1), args.y.value_or(1), args.z.value_or(1));
                break;
            }
            case Kind::PunchScale: from = read(); break;
            case Kind::PunchRotation: baseRotation = target->transform().localRotation(); break;
            case Kind::Fade:
            case Kind::Colour:
                if (auto* r = colourTarget(*target)) fromColour = r->material.color;
                // A fade is a colour tween whose end differs from its start in alpha alone; fadeTo
                // passes that alpha in args.x.
                if (kind == Kind::Fade) {
                    toColour = fromColour;
                    toColour.a = args.x.value_or(0);
                }
                break;
            default: break;
        }
    }
    void apply(float linear) {
        // A backward pass mirrors the progress before easing, so it retraces the same curve: at
        // linear 0.25 it shows the value the forward pass had at 0.75.
        float p = ease(args.ease, forward ? linear : 1 - linear);
        switch (kind) {
            case Kind::MoveTo:
            case Kind::MoveFrom:
            case Kind::ScaleTo:
            case Kind::ScaleFrom:
            case Kind::ScaleBy: writeVec(from + (to - from) * p); break;
            case Kind::PunchScale:
                target->transform().setLocalScale(from + amount * ease(Ease::Punch, linear));
                break;
            case Kind::PunchRotation:
                // The shake is multiplied on the right of the base rotation, so it turns about the
                // object's own axes as they stood when the tween began.
                target->transform().setLocalRotation(baseRotation *
                                                     eulerToQuat(amount * ease(Ease::Punch, linear)));
                break;
            case Kind::Fade:
            case Kind::Colour:
                if (auto* r = colourTarget(*target)) r->material.color = lerp(fromColour, toColour, p);
                break;
            case Kind::Value: {
                float v = fromValue + (toValue - fromValue) * p;
                if (onUpdate && onUpdate.target) onUpdate.fn(v);
                break;
            }
        }
    }
    // A repetition of a "from" tween starts again from the jump.
    void restartPass() {
        // Written at the end of a pass, so that the object already waits at its start during the
        // delay before the next one.
        if (kind == Kind::MoveFrom || kind == Kind::ScaleFrom) writeVec(from);
    }
};

TweenSystem::TweenSystem() = default;
TweenSystem::~TweenSystem() = default;

void TweenSystem::add(std::unique_ptr<Tween> t) { tweens_.push_back(std::move(t)); }

void TweenSystem::stopAll(const GameObject& target) {
    // Marks instead of erasing, because a callback may call this while advance is walking the list
    // by index.
    for (auto& t : tweens_)
        if (t->target.ptrUnchecked() == &target) t->dead = true;
}

void TweenSystem::stopMoves(const GameObject& target) {
    for (auto& t : tweens_)
        if (t->target.ptrUnchecked() == &target && (t->kind == Kind::MoveTo || t->kind == Kind::MoveFrom))
            t->dead = true;
}

int TweenSystem::count(const GameObject& target) const {
    int n = 0;
    // Dead tweens stay in the list until advance erases them, so they are left out here.
    for (auto& t : tweens_)
        if (!t->dead && t->target.get() == &target) ++n;
    return n;
}

bool TweenSystem::settling(const GameObject& target) const {
    for (auto& t : tweens_)
        if (!t->dead && t->args.loop == Loop::None && t->target.get() == &target) return true;
    return false;
}

// The time step is ignored: each call counts as one frame.
void TweenSystem::advance(float) {
    // The count is taken once, so a tween added by a callback in this loop first runs in the next
    // call.
    std::size_t n = tweens_.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Points at the tween itself, not at its slot, so it stays valid when a callback adds a
        // tween and the vector reallocates.
        Tween* t = tweens_[i].get();
        if (t->dead) continue;
        if (!t->target) {
            t->dead = true;
            continue;
        }
        // A delay of 30 frames uses up 30 calls, and the first value is written in the 31st.
        if (t->delayLeft > 0) {
            --t->delayLeft;
            continue;
        }
        if (!t->started) {
            t->started = true;
            t->begin();
        }
        // Counted before applying, so a 60-frame pass goes from 1/60 to exactly 1 and its last
        // frame lands on the end value.
        ++t->elapsed;
        float linear = std::min(1.0f, float(t->elapsed) / float(t->durationFrames));
        t->apply(linear);
        // A value callback may have stopped this tween or destroyed its target, so both are
        // checked again before the pass is closed.
        if (t->dead || !t->target || t->elapsed < t->durationFrames) continue;

        // A pass has ended.
        if (t->args.loop == Loop::None) {
            // Marked before the callback runs, so count and settling called from there no longer
            // see this tween.
            t->dead = true;
            if (t->args.onComplete && t->args.onComplete.target) t->args.onComplete.fn();
            continue;
        }
        t->elapsed = 0;
        t->delayLeft = t->delayFrames;
        if (t->args.loop == Loop::PingPong)
            t->forward = !t->forward;
        else
            t->restartPass();
    }
    std::erase_if(tweens_, [](const std::unique_ptr<Tween>& t) { return t->dead; });
}

namespace {
std::unique_ptr<TweenSystem::Tween> make(Kind kind, GameObject& target, const TweenArgs& args) {
    auto t = std::make_unique<TweenSystem::Tween>();
    t->kind = kind;
    t->target = Ref<GameObject>(&target);
    t->args = args;
    // At least one frame, so advance never divides by zero; a time of 0 reaches the end value on
    // its first running frame.
    t->durationFrames = std::max(1L, framesOf(args.time));
    t->delayFrames = framesOf(args.delay);
    t->delayLeft = t->delayFrames;
    return t;
}
void add(std::unique_ptr<TweenSystem::Tween> t) { Engine::current().tweens().add(std::move(t)); }
}  // namespace

namespace tween {
void moveTo(GameObject& target, const TweenArgs& args) {
    // Must come before add, or it would mark the new tween as well. The old move ends at this call
    // even if the new one has a delay.
    Engine::current().tweens().stopMoves(target);
    add(make(Kind::MoveTo, target, args));
}

void moveFrom(GameObject& target, const TweenArgs& args) {
    Engine::current().tweens().stopMoves(target);
    auto t = make(Kind::MoveFrom, target, args);
    // The object's place at the time of the call becomes the destination, so it must be read
    // before the jump overwrites it.
    t->to = t->read();
    t->from = withNamed(t->to, args);
    t->writeVec(t->from);  // the jump happens at once, also when there is a delay
    t->started = true;
    add(std::move(t));
}

// Running scale tweens are not stopped. If two overlap, both write in each frame and the one added
// later wins.
void scaleTo(GameObject& target, const TweenArgs& args) { add(make(Kind::ScaleTo, target, args)); }

void scaleFrom(GameObject& target, const TweenArgs& args) {
    auto t = make(Kind::ScaleFrom, target, args);
    t->to = t->read();
    t->from = withNamed(t->to, args);
    t->writeVec(t->from);
    t->started = true;
    add(std::move(t));
}

void scaleBy(GameObject& target, const TweenArgs& args) { add(make(Kind::ScaleBy, target, args)); }

void punchScale(GameObject& target, const TweenArgs& args) {
    auto t = make(Kind::PunchScale, target, args);
    t->amount = Vec3(args.x.value_or(0), args.y.value_or(0), args.z.value_or(0));
    add(std::move(t));
}

void punchRotation(GameObject& target, const TweenArgs& args) {
    auto t = make(Kind::PunchRotation, target, args);
    t->amount = Vec3(args.x.value_or(0), args.y.value_or(0), args.z.value_or(0));
    add(std::move(t));
}

void fadeTo(GameObject& target, const FadeArgs& a) {
    TweenArgs args{.x = a.alpha, .time = a.time, .delay = a.delay, .ease = a.ease, .loop = a.loop,
                   .onComplete = a.onComplete};
    add(make(Kind::Fade, target, args));
}

void colorTo(GameObject& target, const ColorArgs& a) {
    TweenArgs args{.time = a.time, .delay = a.delay, .ease = a.ease, .loop = a.loop,
                   .onComplete = a.onComplete};
    auto t = make(Kind::Colour, target, args);
    // Set here because begin takes only the starting colour for this kind.
    t->toColour = a.color;
    add(std::move(t));
}

void value(GameObject& target, const ValueArgs& a) {
    TweenArgs args{.time = a.time, .delay = a.delay, .ease = a.ease, .loop = a.loop,
                   .onComplete = a.onComplete};
    auto t = make(Kind::Value, target, args);
    t->fromValue = a.from;
    t->toValue = a.to;
    t->onUpdate = a.onUpdate;
    add(std::move(t));
}

void stopAll(GameObject& target) { Engine::current().tweens().stopAll(target); }
int count(const GameObject& target) { return Engine::current().tweens().count(target); }
}  // namespace tween
