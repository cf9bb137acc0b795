#include "menu/TweenLoop.h"

#include "platform/Render.h"
#include "platform/Tween.h"

void TweenLoop::onLoad() { orgScale = transform().localScale(); }

// Whatever the pulse was doing, the element comes back at its own size and in white.
void TweenLoop::restore() {
    transform().setLocalScale(orgScale);
    if (auto* img = gameObject().getComponent<UIImage>()) img->setColor(Color::white());
}

void TweenLoop::onShown() { restore(); }
void TweenLoop::onHidden() { restore(); }

void TweenLoop::onFirstFrame() {
    tween::scaleBy(gameObject(), {.x = Val, .y = Val, .time = _time, .ease = Ease::Linear,
                                  .loop = Loop::PingPong, .space = Space::Local});
    if (needColor)
        tween::colorTo(gameObject(), {.color = colr, .time = _time, .ease = Ease::OutExpo,
                                      .loop = Loop::PingPong});
}
