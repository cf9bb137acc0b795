#pragma once
// Pointer hit areas and buttons. A hit area is a rectangle centred on its object (scaled with
// it); the topmost active one under the pointer receives the pointer.
#include <functional>
#include <string>
#include <vector>

#include "platform/GameObject.h"

// A list of handlers; each keeps the name it was bound under (the runner finds buttons by it).
class UIEvent {
public:
    struct Handler {
        std::string name;
        std::function<void()> fn;
    };
    void add(const std::string& name, std::function<void()> fn) {
        handlers_.push_back({name, std::move(fn)});
    }
    void invoke() const {
        auto copy = handlers_;  // a handler may rebind
        for (auto& h : copy) h.fn();
    }
    const std::vector<Handler>& handlers() const { return handlers_; }
    bool boundTo(const std::string& name) const {
        for (auto& h : handlers_)
            if (h.name == name) return true;
        return false;
    }

private:
    std::vector<Handler> handlers_;
};

// Receives the pointer: pointer-down, pointer-up and click (in that order), and the drag, hover
// and leave notifications of the components on its object.
class HitArea : public Behaviour<HitArea> {
public:
    Vec2 size{100, 100};
    bool interactable = true;
    // Non-negative: this hit area takes the drags of the hit areas inside it (a scroll list under
    // its own buttons). A press that begins on one of them also sends the drag notifications to
    // this object's components, and once it has travelled more than dragSlop logical pixels from
    // where it went down it is a drag, not a tap: its release still sends pointer-up but no
    // click. Negative (the default): drags and clicks stay with the pressed hit area alone.
    float dragSlop = -1;
    UIEvent pointerDown;
    UIEvent pointerUp;
    UIEvent click;

    bool contains(Vec2 worldPoint) const;
};

using Button = HitArea;
