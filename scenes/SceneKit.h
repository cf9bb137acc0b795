#pragma once
// Small helpers for the scene builders: making objects, images, labels and buttons on the
// 720 x 1280 canvas (origin at the centre, y up), and naming them for the scripted runner.
#include <functional>
#include <string>

#include "platform/Engine.h"
#include "platform/Registry.h"
#include "platform/Render.h"
#include "platform/UI.h"

namespace kit {

GameObject* object(const std::string& name, GameObject* parent, Vec3 localPosition = {0, 0, 0});

UIImage& image(GameObject* o, ImagePtr texture, Vec2 size, Color color = Color::white(),
               BlendMode blend = BlendMode::Alpha);
// A child object with an image.
GameObject* imageObject(const std::string& name, GameObject* parent, Vec3 localPosition,
                        ImagePtr texture, Vec2 size, Color color = Color::white());

Text& label(GameObject* o, const std::string& text, float fontSize, Vec2 box,
            Color color = Color::white(), TextAlign align = TextAlign::Center);
// A child object with a label.
GameObject* labelObject(const std::string& name, GameObject* parent, Vec3 localPosition,
                        const std::string& text, float fontSize, Vec2 box,
                        Color color = Color::white(), TextAlign align = TextAlign::Center);

HitArea& hitArea(GameObject* o, Vec2 size);

// Binds a handler to a button's event under its "Class.handler" name; the runner finds the
// button by that name (`tap upgradePage.close`).
void onClick(HitArea& button, const std::string& name, std::function<void()> fn);
void onDown(HitArea& button, const std::string& name, std::function<void()> fn);
void onUp(HitArea& button, const std::string& name, std::function<void()> fn);

// Names an object for the runner ("gamePlayHandler.spinsTxt", "spinCheck.fidgets[0]").
inline void name(const std::string& n, GameObject* o) { Registry::add(n, o); }
template <class C>
void name(const std::string& n, C& component) {
    Registry::add(n, &component.gameObject());
}

}  // namespace kit
