#pragma once
// The game's scenes, by build index: 0 "Splash", 1 "Menu", 2 "InGame".
class Engine;

void registerScenes(Engine& engine);

void buildSplashScene();
void buildMenuScene();
void buildInGameScene();
