#pragma once
// Small helpers for the scene builders: making objects, images, labels and buttons on the
// 720 x 1280 canvas (origin at the centre, y up), and naming them for the scripted runner.
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/Banner.h"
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

// ---- wiring: one spelling gives the field and its runner name --------------------------------
//
//   KIT_WIRE(h, gamePlayHandler::spinsTxt, spins);          // h.spinsTxt, "gamePlayHandler.spinsTxt"
//   KIT_WIRE_BACK(h, gamePlayHandler::bgs, entry);          // appends; "gamePlayHandler.bgs[i]"
//   KIT_ON_CLICK(hit, page, upgradePage::close);            // page.close(); "upgradePage.close"
//   KIT_ON_CLICK_DO(hit, gamePlayHandler::BGBtnClick, fn);  // fn; "gamePlayHandler.BGBtnClick"
//   auto& h = KIT_COMPONENT(o, gamePlayHandler);            // adds it; "gamePlayHandler"
//
// The _INSTANCE forms are for a class with numbered instances (the shop's entries):
// "spinnerUnlockCheck[3]", "spinnerUnlockCheck[3].BuyBtn", "spinnerUnlockCheck[3].buySpinner".
//
// The member is written once, as C++; the compiler checks it, and its text is the name.

// "gamePlayHandler::spinsTxt" -> "gamePlayHandler.spinsTxt"; a shop entry's instance number goes
// after the class: "spinnerUnlockCheck[3].BuyBtn".
std::string runnerName(std::string_view member, int instance = -1);

// The object a wiring's value lives on, and the value a field of type Ref<T> or T* takes from it.
inline GameObject* objectOf(GameObject* o) { return o; }
template <class T>
GameObject* objectOf(T* component) {
    return component ? &component->gameObject() : nullptr;
}
template <class T>
T* as(GameObject* o) {
    if constexpr (std::is_same_v<T, GameObject>)
        return o;
    else
        return o ? o->getComponent<T>() : nullptr;
}
template <class T, class V>
void assign(Ref<T>& field, V* value) {
    field = Ref<T>(as<T>(objectOf(value)));
}
template <class T, class V>
void assign(T*& field, V* value) {
    field = as<T>(objectOf(value));
}

template <class C, class M, class F, class V>
void wire(C& component, F M::*field, V* value, std::string_view member, int instance = -1) {
    static_assert(std::is_base_of_v<M, C>, "the field belongs to another class");
    assign(component.*field, value);
    name(runnerName(member, instance), objectOf(value));
}
template <class C, class M, class E, class V>
void wireBack(C& component, std::vector<E> M::*field, V* value, std::string_view member) {
    static_assert(std::is_base_of_v<M, C>, "the field belongs to another class");
    auto& list = component.*field;
    std::string n = runnerName(member) + "[" + std::to_string(list.size()) + "]";
    assign(list.emplace_back(), value);
    name(n, objectOf(value));
}

template <class C, class M>
std::function<void()> call(C& component, void (M::*method)()) {
    static_assert(std::is_base_of_v<M, C>, "the handler belongs to another class");
    C* c = &component;
    return [c, method] { (c->*method)(); };
}

// A short notice (what a share did): the game's dark panel with a gold headline, centred at
// canvas height `y`.
BannerStyle toastStyle(float y);

template <class C>
C& component(GameObject* o, std::string_view className, int instance = -1) {
    C& c = o->addComponent<C>();
    name(runnerName(className, instance), o);
    return c;
}

}  // namespace kit

#define KIT_WIRE(component, member, value) ::kit::wire(component, &member, value, #member)
#define KIT_WIRE_INSTANCE(component, instance, member, value) \
    ::kit::wire(component, &member, value, #member, instance)
#define KIT_WIRE_BACK(component, member, value) ::kit::wireBack(component, &member, value, #member)
#define KIT_ON_CLICK(button, component, member) \
    ::kit::onClick(button, ::kit::runnerName(#member), ::kit::call(component, &member))
#define KIT_ON_DOWN(button, component, member) \
    ::kit::onDown(button, ::kit::runnerName(#member), ::kit::call(component, &member))
#define KIT_ON_UP(button, component, member) \
    ::kit::onUp(button, ::kit::runnerName(#member), ::kit::call(component, &member))
#define KIT_ON_CLICK_INSTANCE(button, component, instance, member) \
    ::kit::onClick(button, ::kit::runnerName(#member, instance), ::kit::call(component, &member))
// For a handler that takes arguments or is reached through an instance pointer.
#define KIT_ON_CLICK_DO(button, member, ...) \
    ::kit::onClick(button, ::kit::runnerName(#member), __VA_ARGS__)
#define KIT_COMPONENT(object, Class) ::kit::component<Class>(object, #Class)
#define KIT_COMPONENT_INSTANCE(object, Class, instance) \
    ::kit::component<Class>(object, #Class, instance)
