// The free-spinner gift popup of the game scene: a darkening backdrop, the panel with the turning
// spinner being given, and the OK and share buttons that grow in one after another.
#include <string>

#include "assets/Assets.h"
#include "play/loopRotate.h"
#include "scenes/InGameParts.h"
#include "scenes/SceneKit.h"
#include "screens/BonusSpinnerPop.h"

namespace {

const Color kPanelColour{0.98f, 0.97f, 1.0f};
const Color kInkColour{0.22f, 0.16f, 0.38f};

// The picture of the spinner in `slot`: its 3D model turning slowly over a glow.
GameObject* spinnerPicture(GameObject* parent, const std::string& name, int slot) {
    // The holder stays upright at the same centre (0, 95) as the glow, halo and ring, so moving
    // one means moving all four.
    GameObject* picture = kit::object(name, parent, {0, 95, 0});
    GameObject* model = kit::object("model", picture);
    model->addComponent<MeshRenderer>().mesh = assets::spinnerMesh(slot);
    model->transform().setLocalScale({0.92f, 0.92f, 0.92f});
    // The tilt is on the model, not the holder. loopRotate turns in local space, so the spin runs
    // about the tilted axis and the tilt is kept.
    model->transform().setLocalEulerAngles({-18, 0, 0});
    // At 60 degrees per second a full turn takes 6 seconds.
    model->addComponent<loopRotate>().speed = 60;
    return picture;
}

// Gives the picture and the hit area the same size, and returns the area so the caller can connect
// its click once the popup component exists.
HitArea& pillButton(GameObject* o, const std::string& texture, Vec2 size) {
    kit::image(o, assets::texture(texture), size);
    return kit::hitArea(o, size);
}

}  // namespace

void buildGiftPopup(InGameParts& parts) {
    GameObject* layer = parts.popupLayer ? parts.popupLayer : parts.canvas;
    GameObject* root = kit::object("BonusSpinnerPop", layer);

    // The backdrop darkens the game and takes every press that misses the popup's buttons.
    GameObject* backdrop = kit::object("blackBG", root);
    kit::image(backdrop, assets::texture("white"), {720, 1280}, Color::clear());
    kit::hitArea(backdrop, {720, 1280});

    GameObject* panel = kit::object("popup", root);
    // Rays of light behind the panel's picture.
    GameObject* glow = kit::imageObject("glow", panel, {0, 95, 0}, assets::texture("glow"), {640, 640},
                                        Color{1.0f, 0.85f, 0.35f, 0.55f});
    glow->getComponent<UIImage>()->blend = BlendMode::Additive;
    kit::imageObject("panel", panel, {0, -10, 0}, assets::texture("panel"), {640, 880}, kPanelColour);
    kit::imageObject("ribbon", panel, {0, 362, 0}, assets::texture("button_pink"), {480, 110});
    kit::labelObject("title", panel, {0, 364, 0}, "FREE SPINNER!", 44, {440, 70});
    kit::imageObject("halo", panel, {0, 95, 0}, assets::texture("circle"), {360, 360},
                     Color{0.93f, 0.90f, 1.0f});
    kit::imageObject("haloRing", panel, {0, 95, 0}, assets::texture("ring_glow"), {400, 400},
                     Color{1.0f, 0.78f, 0.25f, 0.9f});
    GameObject* spinner2 = spinnerPicture(panel, "spinner2", 1);
    GameObject* spinner3 = spinnerPicture(panel, "spinner3", 2);
    spinner3->hide();
    for (Vec3 at : {Vec3{-180, 255, 0}, Vec3{190, 195, 0}, Vec3{-160, -45, 0}, Vec3{175, -15, 0}}) {
        GameObject* s = kit::imageObject("sparkle", panel, at, assets::texture("sparkle"), {44, 44},
                                         Color{1.0f, 0.86f, 0.4f});
        s->getComponent<UIImage>()->blend = BlendMode::Additive;
    }
    kit::labelObject("message", panel, {0, -122, 0}, "A new spinner is yours!", 34, {560, 50},
                     kInkColour);

    GameObject* ok = kit::object("okBtn", panel, {0, -220, 0});
    HitArea& okArea = pillButton(ok, "button_green", {380, 108});
    kit::labelObject("label", ok, {0, 2, 0}, "OK", 44, {280, 64});

    GameObject* share = kit::object("shareBtn", panel, {0, -336, 0});
    HitArea& shareArea = pillButton(share, "button_blue", {380, 100});
    kit::imageObject("icon", share, {-150, 2, 0}, assets::texture("icon_share"), {42, 42});
    GameObject* shareLabel =
        kit::labelObject("shareTxt", share, {26, 2, 0}, "Share +       500", 32, {300, 56});
    // Sits in the gap the label leaves between "+" and "500".
    GameObject* shareCoin =
        kit::imageObject("coinImgInShare", share, {65, 2, 0}, assets::texture("coin"), {42, 42});

    auto& pop = KIT_COMPONENT(root, BonusSpinnerPop);
    KIT_WIRE(pop, BonusSpinnerPop::spinner2, spinner2);
    KIT_WIRE(pop, BonusSpinnerPop::spinner3, spinner3);
    KIT_WIRE(pop, BonusSpinnerPop::blackBG, backdrop);
    KIT_WIRE(pop, BonusSpinnerPop::popup, panel);
    KIT_WIRE_BACK(pop, BonusSpinnerPop::Buttons, ok);
    KIT_WIRE_BACK(pop, BonusSpinnerPop::Buttons, share);
    KIT_WIRE(pop, BonusSpinnerPop::shareTxt, shareLabel);
    KIT_WIRE(pop, BonusSpinnerPop::coinImgInShare, shareCoin);
    KIT_ON_CLICK(okArea, pop, BonusSpinnerPop::okClick);
    KIT_ON_CLICK(shareArea, pop, BonusSpinnerPop::shareClick);
    // The notice of a share sits below the panel, clear of its buttons.
    pop.shareCard = {assets::giftCard, kit::toastStyle(-548)};
}
