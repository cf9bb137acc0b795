/*
 * Turns pointer, wheel and key input into one number, the content's local y, which is topY() plus
 * the scroll position. onPointerDrag records a press and moves the content with the drag, while
 * onFrame measures the speed, notices the release and runs the glide or the pull back. A release
 * shows only as a frame without a drag notification, so these must arrive before onFrame within a
 * frame. Wheel and key steps go through scrollWithin, which drops press and glide and jumps.
 */
#include "platform/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/Engine.h"
#include "platform/UI.h"

namespace {

// A critically damped spring toward `target` (the classic game "smooth damp"); `velocity` is
// carried between calls. It never overshoots the target.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    // Keeps the division below finite when the smoothing time is zero.
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    // A polynomial approximation of exp(-x), which stays between 0 and 1 however long the frame
    // was.
    float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float result = target + (change + temp) * decay;
    // True when the step reached or passed the target from either side: going from 10 to 0, a
    // result of -1 compares false with false and snaps to 0.
    if ((target - current > 0) == (result > target)) {
        result = target;
        velocity = 0;
    }
    return result;
}

}  // namespace

// Puts the highest entry's upper edge at the viewport's top, less the padding. With a viewport 800
// high and 20 entries of 100 at y 0 down to -1900, top is 50 and the result 350. Hidden entries
// count too, so hiding some does not shift the range.
float ScrollView::topY() const {
    GameObject* c = content.get();
    if (!c || c->childCount() == 0) return 0;
    float top = -std::numeric_limits<float>::infinity();
    for (auto& e : c->children()) top = std::max(top, e->transform().localPosition().y + entryHeight / 2);
    return viewport.y / 2 - padding - top;
}

float ScrollView::bottomY() const {
    GameObject* c = content.get();
    if (!c || c->childCount() == 0) return topY();
    float bottom = std::numeric_limits<float>::infinity();
    for (auto& e : c->children())
        bottom = std::min(bottom, e->transform().localPosition().y - entryHeight / 2);
    // In the same list the lowest edge is at -1950, which gives 1550 and so a scroll range of
    // 1200. The max holds the range of a list shorter than the viewport at 0, because the clamps
    // to maxScroll() need an upper bound that is not negative.
    return std::max(topY(), -viewport.y / 2 + padding - bottom);
}

float ScrollView::maxScroll() const { return bottomY() - topY(); }

float ScrollView::scroll() const {
    GameObject* c = content.get();
    return c ? c->transform().localPosition().y - topY() : 0;
}

void ScrollView::setContentY(float y) {
    GameObject* c = content.get();
    if (!c) return;
    Vec3 p = c->transform().localPosition();
    p.y = y;
    c->transform().setLocalPosition(p);
}

// Positions past the ends are taken as they are; onFrame pulls the list back once no press is
// held.
void ScrollView::scrollTo(float position) {
    setContentY(topY() + position);
    velocity_ = 0;
    refreshVisibility();
}

// Ending the press makes a pointer that is still down begin a new one, so the old drag origin
// cannot pull the list back.
void ScrollView::scrollWithin(float position) {
    pressing_ = dragging_ = false;
    scrollTo(std::clamp(position, 0.0f, maxScroll()));
}

bool ScrollView::onWheel(float notches) {
    Vec2 p = Input::mousePosition() - Vec2{Screen::width() / 2.0f, Screen::height() / 2.0f};
    Vec3 centre = transform().position();
    if (std::abs(p.x - centre.x) > viewport.x / 2 || std::abs(p.y - centre.y) > viewport.y / 2)
        return false;
    scrollWithin(scroll() - notches * wheelStep);  // the wheel turned up shows what is above
    return true;
}

bool ScrollView::onKey(Key key) {
    // A viewport of 800 with entries of 100 pages by 700; a very low viewport still moves by one
    // entry.
    float page = std::max(entryHeight, viewport.y - entryHeight);
    switch (key) {
        case Key::PageDown: scrollWithin(scroll() + page); return true;
        case Key::PageUp: scrollWithin(scroll() - page); return true;
        case Key::Down: scrollWithin(scroll() + entryHeight); return true;
        case Key::Up: scrollWithin(scroll() - entryHeight); return true;
        case Key::Home: scrollWithin(0); return true;
        case Key::End: scrollWithin(maxScroll()); return true;
        default: return false;
    }
}

// How far the list follows a drag past an end: less and less the farther it is pulled, never
// more than one viewport.
float ScrollView::rubber(float overshoot) const {
    float h = std::max(1.0f, viewport.y);
    // With a viewport of 800, a pull of 100 past the end shows as about 51 and one of 800 as about
    // 284. The last factor restores the sign.
    return (1 - 1 / (std::abs(overshoot) * 0.55f / h + 1)) * h * (overshoot < 0 ? -1.0f : 1.0f);
}

// The viewport's hit area takes the drags of the buttons inside the list, with the list's slop.
void ScrollView::onLoad() {
    if (auto* h = gameObject().getComponent<HitArea>()) h->dragSlop = dragThreshold;
}

void ScrollView::onShown() {
    onLoad();  // a threshold set after the list was added still reaches its hit area
    refreshVisibility();
}

void ScrollView::onHidden() {
    pressing_ = dragging_ = false;
    velocity_ = 0;
}

void ScrollView::onPointerDrag() {
    if (!content) return;
    long frame = Engine::current().frame();
    if (lastDragFrame_ == frame) return;  // one notification per frame is enough
    lastDragFrame_ = frame;
    float pointerY = Input::mousePosition().y;
    if (!pressing_) {
        // A press on a gliding list catches it.
        pressing_ = true;
        dragging_ = false;
        pressStartY_ = pointerY;
        velocity_ = 0;
        return;
    }
    if (!dragging_) {
        if (std::abs(pointerY - pressStartY_) <= dragThreshold) return;
        dragging_ = true;
        // The drag is measured from where the threshold was crossed, not from the press, so the
        // list does not jump by those first pixels.
        dragStartPointerY_ = pointerY;
        dragStartScroll_ = scroll();
        previousScroll_ = dragStartScroll_;
    }
    float s = dragStartScroll_ + (pointerY - dragStartPointerY_);
    float max = maxScroll();
    if (s < 0) s = rubber(s);
    else if (s > max) s = max + rubber(s - max);
    setContentY(topY() + s);
}

void ScrollView::onFrame() {
    if (!content) return;
    float dt = Time::deltaTime();
    if (dt <= 0) return;
    if (pressing_ && lastDragFrame_ != Engine::current().frame()) {
        pressing_ = false;  // released: a drag's speed carries on as a glide
        dragging_ = false;
    }
    float s = scroll();
    if (dragging_) {
        float frameVelocity = (s - previousScroll_) / dt;
        // A running average that evens out jerky pointer steps: at 60 frames a second it moves a
        // sixth of the way to the newest speed. Holding the pointer still before the release lets
        // it fade, so little glide is left.
        velocity_ += (frameVelocity - velocity_) * std::min(1.0f, dt * 10);
        previousScroll_ = s;
    } else if (!pressing_) {
        float max = maxScroll();
        float bound = std::clamp(s, 0.0f, max);
        if (s != bound) {
            // The glide's speed feeds the spring, so a fling runs on a little past the end before
            // it returns.
            s = smoothDamp(s, bound, velocity_, elasticity, dt);
            if (std::abs(s - bound) < 0.1f) {
                s = bound;
                velocity_ = 0;
            }
        } else if (velocity_ != 0) {
            // The power of dt makes the slowdown per second independent of the frame rate.
            velocity_ *= std::pow(decelerationRate, dt);
            if (std::abs(velocity_) < 1) velocity_ = 0;
            s += velocity_ * dt;
        }
        setContentY(topY() + s);
    }
    refreshVisibility();
}

void ScrollView::refreshVisibility() {
    GameObject* c = content.get();
    if (!c) return;
    float y = c->transform().localPosition().y;
    float half = viewport.y / 2;
    for (auto& e : c->children()) {
        float centre = y + e->transform().localPosition().y;
        // An entry that just touches an edge is outside: with half at 400 and entries of 100, a
        // centre at 449 is shown and one at 450 hidden.
        bool inside = centre - entryHeight / 2 < half && centre + entryHeight / 2 > -half;
        auto mine = std::find_if(hiddenByList_.begin(), hiddenByList_.end(),
                                 [&](const Ref<GameObject>& r) { return r.get() == e.get(); });
        if (inside && mine != hiddenByList_.end()) {
            hiddenByList_.erase(mine);
            e->show();
        } else if (!inside && e->activeSelf()) {
            // Only active entries are noted here, so one that other code had already hidden stays
            // hidden when it scrolls in.
            hiddenByList_.push_back(Ref<GameObject>(e.get()));
            e->hide();
        }
    }
}
