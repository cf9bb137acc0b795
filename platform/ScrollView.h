#pragma once
// A vertical scroll list. Its object is the viewport: a rectangle of `viewport` size centred on
// it, which should carry a HitArea of the same size. Its `content` child moves up and down under
// a drag, keeps gliding after the release and slows down until it stops, and is pulled back with
// a rubber band when it was dragged or flung past either end.
//
// The entries are the direct children of `content`, each `entryHeight` tall and centred on its
// position. Entries wholly outside the viewport are hidden (and shown again when they scroll
// back in), so nothing far outside is drawn or pressed; the scene covers the viewport's edges for
// entries that are only partly inside.
//
// Buttons inside the list still click on a tap. A press that moves farther than `dragThreshold`
// becomes a scroll instead and its release does not click (the viewport's HitArea takes the drags
// of the hit areas inside it, see HitArea::dragSlop).
//
// The mouse wheel and a touchpad scroll it while the pointer is over it; Page Up / Page Down move
// a viewport less one entry, the arrow keys one entry, Home and End to either end.
#include <vector>

#include "platform/GameObject.h"

class ScrollView : public Behaviour<ScrollView> {
public:
    Ref<GameObject> content;
    Vec2 viewport{600, 800};
    float entryHeight = 100;
    float padding = 0;              // space kept above the first entry and below the last
    float dragThreshold = 12;       // logical pixels a press travels before it scrolls
    float decelerationRate = 0.135f;  // share of the fling speed left after one second
    float elasticity = 0.1f;        // about how long, in seconds, the rubber band takes to pull back
    float wheelStep = 80;           // logical pixels a wheel notch scrolls

    // 0 with the first entry at the top; maxScroll() with the last entry at the bottom. Values
    // outside that range mean the list is stretched past an end.
    float scroll() const;
    float maxScroll() const;
    void scrollTo(float position);  // jumps there and stops any glide
    float velocity() const { return velocity_; }  // logical pixels per second, up positive
    bool dragging() const { return dragging_; }

    void onLoad() override;
    void onShown() override;
    void onHidden() override;
    void onFrame() override;
    void onPointerDrag() override;
    bool onWheel(float notches) override;
    bool onKey(Key key) override;

    // Hides the entries outside the viewport and shows those inside.
    void refreshVisibility();

private:
    // The content's local y at scroll 0 and at maxScroll().
    float topY() const;
    float bottomY() const;
    void setContentY(float y);
    float rubber(float overshoot) const;
    void scrollWithin(float position);  // scrollTo, held within 0 to maxScroll()

    bool pressing_ = false;
    bool dragging_ = false;
    long lastDragFrame_ = -1;
    float pressStartY_ = 0;
    float dragStartPointerY_ = 0;
    float dragStartScroll_ = 0;
    float previousScroll_ = 0;
    float velocity_ = 0;
    std::vector<Ref<GameObject>> hiddenByList_;  // only these are shown again
};
