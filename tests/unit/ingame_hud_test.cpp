// The HUD buttons hold the spinner still while they are pressed and let it go on at the same
// speed when released. (In play the buttons are away while a thrown spinner coasts; the test
// gives the resting spinner its momentum directly.)
#include "ingame_fixture.h"
#include "play/camera3DMovement.h"
#include "play/gamePlayHandler.h"
#include "platform/UI.h"
#include "spinner/spinCheck.h"

namespace {

class HudButtons : public InGameTest {};

TEST_F(HudButtons, HeldButtonFreezesTheSpinnerAndReleaseResumesAtTheSameSpeed) {
    const char* buttons[] = {"gamePlayHandler.btn3D", "gamePlayHandler.btnBG",
                             "gamePlayHandler.upgradeSpinnerBtn"};
    for (const char* name : buttons) {
        start([](StoreBackend& s) {
            s.set("showHelp1", std::string("true"));
            s.set("showHelp2", std::string("true"));
        });
        spinCheck* sc = spinCheck::Instance;
        GameObject* spinner = sc->fidgets[0].get();
        sc->offsetValue = 0.6f;
        sc->startedSpin = true;
        steps(10);
        float momentum = sc->offsetValue;
        // Press the button where it is on screen (the pointer's origin is bottom-left).
        Vec3 at = named(name)->transform().position();
        engine().pointerDown(at.x + 360, at.y + 640);
        steps(1);
        EXPECT_TRUE(spinCheck::isOpenAnyPopUp) << name;
        float z = spinner->transform().eulerAngles().z;
        steps(30);
        EXPECT_FLOAT_EQ(spinner->transform().eulerAngles().z, z) << name;
        EXPECT_FLOAT_EQ(sc->offsetValue, momentum) << name;
        // Slide off the button before letting go, so its click does not follow.
        engine().pointerMove(360, 40);
        engine().pointerUp();
        steps(1);
        EXPECT_FALSE(spinCheck::isOpenAnyPopUp) << name;
        EXPECT_FLOAT_EQ(sc->offsetValue, momentum * 0.99f) << name;
        EXPECT_NE(spinner->transform().eulerAngles().z, z) << name;
    }
}

// The camera drag turns the shown spinner in or out of 3D mode and logs each frame of the drag;
// the play area's ObjectRotate turns it only in 3D mode.
TEST_F(HudButtons, DragComponentsTurnTheShownSpinner) {
    start([](StoreBackend& s) {
        s.set("showHelp1", std::string("true"));
        s.set("showHelp2", std::string("true"));
    });
    GameObject* pad = GameObject::create("pad", named("gamePlayHandler.canvasObj"));
    pad->transform().setLocalPosition({0, -600, 0});
    pad->addComponent<HitArea>().size = {200, 60};
    pad->addComponent<camera3DMovement>();
    GameObject* spinner = spinCheck::Instance->fidgets[0].get();
    engine().pointerDown(360, 40);
    steps(1);
    Log::take();
    for (int i = 1; i <= 3; ++i) {
        engine().pointerMove(360, 40 + 5.0f * i);  // Mouse Y 0.5 a frame: 5 degrees about x
        steps(1);
    }
    int drags = 0;
    for (auto& l : Log::take()) drags += l.text == "onmouseDrag";
    EXPECT_EQ(drags, 3);
    EXPECT_NEAR(spinner->transform().eulerAngles().x, 15, 1e-3);
    engine().pointerUp();
    steps(1);
}

}  // namespace
