// The HUD buttons hold the spinner still while they are pressed and let it go on at the same
// speed when released. (In play the buttons are away while a thrown spinner coasts; the test
// gives the resting spinner its momentum directly.)
#include "ingame_fixture.h"
#include "play/gamePlayHandler.h"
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

}  // namespace
