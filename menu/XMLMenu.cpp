#include "menu/XMLMenu.h"

#include "store/SETTINGUTILS.h"
#include "platform/Engine.h"

void XMLMenu::onFirstFrame() {
    // The player's music and sound choices hold from the very first screen of a run.
    SETTINGUTILS::applySavedOnce();
    startRoutine(CloseSplashscreen());
}

Routine XMLMenu::CloseSplashscreen() {
    co_await seconds(3);
    SceneManager::loadScene(1);
}

Routine XMLMenu::CallClosebutton() {
    co_await seconds(0.1f);
    SceneManager::loadScene(1);
}
