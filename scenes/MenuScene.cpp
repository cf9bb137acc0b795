// The main menu: title, the play button and three round buttons, the music and sound switches,
// the black cover that fades away, the menu's sound catalogue and the advertising facade.
#include <cstdlib>
#include <string>

#include "ads/AdManager.h"
#include "assets/Assets.h"
#include "audio/AudioClipManager.h"
#include "menu/HoverEffect.h"
#include "menu/TweenLoop.h"
#include "menu/menuPageHandler.h"
#include "platform/Ads.h"
#include "play/loopRotate.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"

namespace {

// The game's id on the app store is a setting until the game has a store page.
std::string packageName() {
    const char* v = std::getenv("TWIRL_PACKAGE_NAME");
    return v && *v ? v : "org.twirl.game";
}

HoverEffect& hover(GameObject* o, const char* normal, const char* over) {
    auto& h = o->addComponent<HoverEffect>();
    h.NormalTexxture = assets::texture(normal);
    h.HoverTexture = assets::texture(over);
    return h;
}

// A round button with an icon and a caption under it; returns the button object.
GameObject* roundButton(const std::string& name, GameObject* parent, Vec3 pos, const char* face,
                        const char* faceOver, const char* icon, const std::string& caption) {
    GameObject* b = kit::imageObject(name, parent, pos, assets::texture(face), {150, 150});
    kit::hitArea(b, {150, 150});
    hover(b, face, faceOver);
    kit::imageObject(name + "Icon", b, {0, 4, 0}, assets::texture(icon), {78, 78});
    kit::labelObject(name + "Caption", b, {0, -108, 0}, caption, 30, {220, 50}, {1, 1, 1, 0.92f});
    return b;
}

// A switch: a pill with an icon and a word telling its state. Returns the button, its icon and
// its state word.
struct Toggle {
    GameObject* button;
    GameObject* icon;
    GameObject* state;
};
Toggle toggle(const std::string& name, GameObject* parent, Vec3 pos) {
    GameObject* b = kit::imageObject(name, parent, pos, assets::texture("button_grey"), {270, 96},
                                     {1, 1, 1, 0.9f});
    kit::hitArea(b, {270, 96});
    hover(b, "button_grey", "button_blue");
    GameObject* i = kit::imageObject(name + "Icon", b, {-92, 2, 0}, nullptr, {50, 50});
    GameObject* t = kit::labelObject(name + "Txt", b, {24, 2, 0}, "", 26, {170, 50});
    return {b, i, t};
}

}  // namespace

void buildMenuScene() {
    GameObject* root = kit::object("Menu", nullptr);
    kit::imageObject("background", root, {0, 0, 0}, assets::texture("background1"), {720, 1280});

    // A spinner turning slowly on a soft glow between the title and the play button.
    kit::imageObject("decoGlow", root, {0, 120, 0}, assets::texture("glow"), {420, 420},
                     {0.4f, 0.9f, 1.0f, 0.45f})
        ->getComponent<UIImage>()
        ->blend = BlendMode::Additive;
    GameObject* deco = kit::imageObject("decoSpinner", root, {0, 120, 0},
                                        assets::texture("spinner12"), {280, 280});
    deco->addComponent<loopRotate>().speed = 40;

    kit::labelObject("titleShadow", root, {6, 394, 0}, "TWIRL", 160, {700, 210}, {0, 0, 0, 0.45f});
    kit::labelObject("title", root, {0, 400, 0}, "TWIRL", 160, {700, 210}, {1, 0.86f, 0.3f, 1});
    kit::labelObject("tagline", root, {0, 290, 0}, "SPIN IT. COUNT IT. COLLECT IT.", 34,
                     {700, 60}, {1, 1, 1, 0.85f});

    auto& page = KIT_COMPONENT(root, menuPageHandler);

    // Play: the container pops in; the button inside it pulses.
    GameObject* guest = kit::object("guest", root, {0, -130, 0});
    GameObject* playBtn = kit::imageObject("playBtn", guest, {0, 0, 0}, assets::texture("button_green"),
                                           {440, 192});
    kit::hitArea(playBtn, {440, 192});
    hover(playBtn, "button_green", "button_blue");
    kit::imageObject("playIcon", playBtn, {-122, 4, 0}, assets::texture("icon_play"), {80, 80});
    kit::labelObject("playTxt", playBtn, {42, 4, 0}, "PLAY", 76, {260, 110});
    KIT_COMPONENT(playBtn, TweenLoop);
    KIT_ON_CLICK(*playBtn->getComponent<HitArea>(), page, menuPageHandler::guestClick);
    KIT_WIRE(page, menuPageHandler::guest, guest);

    GameObject* fb = roundButton("fb", root, {-200, -345, 0}, "round_button_blue", "round_button",
                                 "icon_share", "SHARE");
    GameObject* rate = roundButton("rate", root, {0, -345, 0}, "round_button_orange", "round_button",
                                   "icon_rate", "RATE");
    GameObject* twitter = roundButton("twitter", root, {200, -345, 0}, "round_button_pink",
                                      "round_button", "icon_trophy", "TOP");
    KIT_ON_CLICK(*fb->getComponent<HitArea>(), page, menuPageHandler::FShareClick);
    KIT_ON_CLICK(*rate->getComponent<HitArea>(), page, menuPageHandler::RateClick);
    KIT_ON_CLICK(*twitter->getComponent<HitArea>(), page, menuPageHandler::TwitterClick);
    KIT_WIRE(page, menuPageHandler::fb, fb);
    // Share: a card of the best throw; top: the records. Their notice shows over the spinner.
    page.shareCard = {assets::shareCard, kit::toastStyle(150)};
    KIT_WIRE(page, menuPageHandler::rate, rate);
    KIT_WIRE(page, menuPageHandler::twitter, twitter);

    // The player's switches.
    Toggle music = toggle("musicToggle", root, {-150, -565, 0});
    Toggle sound = toggle("soundToggle", root, {150, -565, 0});
    KIT_ON_CLICK(*music.button->getComponent<HitArea>(), page, menuPageHandler::musicToggleClick);
    KIT_ON_CLICK(*sound.button->getComponent<HitArea>(), page, menuPageHandler::soundToggleClick);
    KIT_WIRE(page, menuPageHandler::musicToggle, music.button);
    KIT_WIRE(page, menuPageHandler::musicIcon, music.icon);
    KIT_WIRE(page, menuPageHandler::musicStateTxt, music.state);
    KIT_WIRE(page, menuPageHandler::soundToggle, sound.button);
    KIT_WIRE(page, menuPageHandler::soundIcon, sound.icon);
    KIT_WIRE(page, menuPageHandler::soundStateTxt, sound.state);
    page.musicOnTexture = assets::texture("icon_music");
    page.musicOffTexture = assets::texture("icon_music_off");
    page.soundOnTexture = assets::texture("icon_sound");
    page.soundOffTexture = assets::texture("icon_sound_off");

    // The cover over everything, faded away when the menu starts (it has no hit area).
    GameObject* cover = kit::imageObject("topBlackImg", root, {0, 0, 0}, assets::texture("white"),
                                         {720, 1280}, Color::black());
    KIT_WIRE(page, menuPageHandler::topBlackImg, cover);

    // The menu's sound catalogue, laid out by MenuSounds.
    auto& sounds = KIT_COMPONENT(kit::object("MenuSounds", nullptr), AudioClipManager);
    sounds.Sounds = {assets::clip("BG"), assets::clip("Button"), assets::clip("RestBtn")};

    // The advertising facade with the SDK's controller on the same object, so both stay for the
    // run; the copy that comes with a later menu removes itself.
    GameObject* ads = kit::object("AdManager", nullptr);
    ads->addComponent<AdsController>();
    auto& facade = ads->addComponent<AdManager>();
    facade.PackageName = packageName();
    Registry::add("AdManager", [] {  // the run's facade, also after a later menu's copy went
        AdManager* a = AdManager::Instance();
        return a ? &a->gameObject() : nullptr;
    });
    // The rate button opens the store page too.
    KIT_ON_CLICK_DO(*rate->getComponent<HitArea>(), AdManager::RateUS, [] {
        if (AdManager* a = AdManager::Instance()) a->RateUS();
    });
}
