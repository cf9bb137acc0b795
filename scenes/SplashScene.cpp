// The splash screen: the game's name over a turning spinner; the menu follows after 3 seconds.
#include "assets/Assets.h"
#include "menu/XMLMenu.h"
#include "play/rankLoading.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"

void buildSplashScene() {
    GameObject* root = kit::object("Splash", nullptr);
    kit::imageObject("background", root, {0, 0, 0}, assets::texture("background3"), {720, 1280});

    // The spinner: a soft glow behind it, the flat picture of the first spinner turning.
    kit::imageObject("glow", root, {0, 40, 0}, assets::texture("glow"), {560, 560},
                     {0.45f, 0.75f, 1.0f, 0.55f})
        ->getComponent<UIImage>()
        ->blend = BlendMode::Additive;
    GameObject* spinner = kit::imageObject("spinner", root, {0, 40, 0}, assets::texture("spinner0"),
                                           {400, 400});
    KIT_COMPONENT(spinner, rankLoading);

    kit::labelObject("titleShadow", root, {6, 414, 0}, "TWIRL", 150, {700, 200}, {0, 0, 0, 0.45f});
    kit::labelObject("title", root, {0, 420, 0}, "TWIRL", 150, {700, 200}, {1, 0.86f, 0.3f, 1});
    kit::labelObject("tagline", root, {0, 315, 0}, "FIDGET SPINNER", 44, {700, 70},
                     {1, 1, 1, 0.9f});
    kit::labelObject("loading", root, {0, -420, 0}, "LOADING...", 36, {500, 60},
                     {1, 1, 1, 0.7f});

    KIT_COMPONENT(root, XMLMenu);
}
