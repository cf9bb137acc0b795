/*
 * Builds scene objects in layers: object() creates and places a GameObject, image(), label() and
 * hitArea() each add a component to an existing one, and imageObject() and labelObject() chain the
 * two steps. The button binders add a handler to a press event and register the button's object
 * under that same name. runnerName() derives such names from the spelling of a C++ member.
 */
#include "scenes/SceneKit.h"

#include "assets/Assets.h"

namespace kit {

BannerStyle toastStyle(float y) {
    BannerStyle style;
    style.panel = assets::texture("panel_dark");
    style.panelColor = {1, 1, 1, 0.96f};
    style.headlineColor = {1.0f, 0.78f, 0.25f};
    style.detailColor = {0.93f, 0.90f, 1.0f};
    style.headlineSize = 32;
    style.detailSize = 24;
    style.y = y;
    style.width = 640;
    return style;
}

GameObject* object(const std::string& name, GameObject* parent, Vec3 localPosition) {
    GameObject* o = GameObject::create(name, parent);
    o->transform().setLocalPosition(localPosition);
    return o;
}

UIImage& image(GameObject* o, ImagePtr texture, Vec2 size, Color color, BlendMode blend) {
    auto& img = o->addComponent<UIImage>();
    img.setSprite(std::move(texture));
    img.size = size;
    img.setColor(color);
    img.blend = blend;
    return img;
}

GameObject* imageObject(const std::string& name, GameObject* parent, Vec3 localPosition,
                        ImagePtr texture, Vec2 size, Color color) {
    GameObject* o = object(name, parent, localPosition);
    image(o, std::move(texture), size, color);
    return o;
}

Text& label(GameObject* o, const std::string& text, float fontSize, Vec2 box, Color color,
            TextAlign align) {
    auto& t = o->addComponent<Text>();
    t.setText(text);
    t.fontSize = fontSize;
    t.size = box;
    t.setColor(color);
    t.align = align;
    return t;
}

GameObject* labelObject(const std::string& name, GameObject* parent, Vec3 localPosition,
                        const std::string& text, float fontSize, Vec2 box, Color color,
                        TextAlign align) {
    GameObject* o = object(name, parent, localPosition);
    label(o, text, fontSize, box, color, align);
    return o;
}

HitArea& hitArea(GameObject* o, Vec2 size) {
    auto& h = o->addComponent<HitArea>();
    h.size = size;
    return h;
}

// Splits at the last "::", so earlier qualifiers stay with the class. For
// "spinnerUnlockCheck::BuyBtn" and 3, sep is 18: the first 18 characters, then "[3]", then "." and
// the text from 20 on. Without "::", sep is npos and substr keeps the whole text, so a bare class
// name works too.
std::string runnerName(std::string_view member, int instance) {
    std::size_t sep = member.rfind("::");
    std::string out(member.substr(0, sep));
    // Zero counts as an instance number; a negative one leaves the brackets out.
    if (instance >= 0) out += "[" + std::to_string(instance) + "]";
    if (sep != std::string_view::npos) out += "." + std::string(member.substr(sep + 2));
    return out;
}

namespace {
// Registers the object that carries the hit area, so a button bound under two names is found by
// either.
void remember(HitArea& button, const std::string& name) {
    Registry::add(name, &button.gameObject());
}
}  // namespace

void onClick(HitArea& button, const std::string& name, std::function<void()> fn) {
    button.click.add(name, std::move(fn));
    remember(button, name);
}
void onDown(HitArea& button, const std::string& name, std::function<void()> fn) {
    button.pointerDown.add(name, std::move(fn));
    remember(button, name);
}
void onUp(HitArea& button, const std::string& name, std::function<void()> fn) {
    button.pointerUp.add(name, std::move(fn));
    remember(button, name);
}

}  // namespace kit
