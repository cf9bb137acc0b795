// The two components that only turn their own object.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/Engine.h"
#include "play/loopRotate.h"
#include "play/rankLoading.h"

namespace {

TEST(Turners, LoopRotateAndRankLoadingTurnClockwiseAtTheirSpeed) {
    Engine engine;
    GameObject* quarter = GameObject::create("quarter");
    quarter->addComponent<loopRotate>().speed = 90;
    GameObject* still = GameObject::create("still");
    still->addComponent<loopRotate>();
    GameObject* loader = GameObject::create("loader");
    loader->addComponent<rankLoading>();
    engine.step();  // first frame: no per-frame step yet counts from here
    float q0 = quarter->transform().eulerAngles().z, l0 = loader->transform().eulerAngles().z;
    for (int i = 0; i < 60; ++i) engine.step();
    // A positive speed turns clockwise: the z angle falls by 90 degrees a second.
    EXPECT_NEAR(std::fmod(q0 - quarter->transform().eulerAngles().z + 360, 360), 90, 1e-2);
    EXPECT_NEAR(still->transform().eulerAngles().z, 0, 1e-4);
    EXPECT_NEAR(std::fmod(l0 - loader->transform().eulerAngles().z + 360, 360), 100, 1e-2);
    for (int i = 0; i < 156; ++i) engine.step();  // 3.6 s in all from l0: a whole turn
    EXPECT_NEAR(std::fmod(loader->transform().eulerAngles().z - l0 + 360.0f + 180, 360) - 180, 0, 1e-2);
}

}  // namespace
