#include "scenes/Scenes.h"

// Scaffolding until the InGame scene's builder lands: an empty scene.
void buildInGameScene() {}
