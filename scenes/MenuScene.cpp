#include "scenes/Scenes.h"

// Scaffolding until the Menu scene's builder lands: an empty scene.
void buildMenuScene() {}
