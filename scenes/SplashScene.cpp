#include "scenes/Scenes.h"

// Scaffolding until the Splash scene's builder lands: an empty scene.
void buildSplashScene() {}
