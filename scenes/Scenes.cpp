/*
 * Pairs each build index and scene name with its builder, passed uncalled.
 */
#include "scenes/Scenes.h"

#include "platform/Engine.h"

void registerScenes(Engine& engine) {
    engine.registerScene(0, "Splash", buildSplashScene);
    engine.registerScene(1, "Menu", buildMenuScene);
    engine.registerScene(2, "InGame", buildInGameScene);
}
