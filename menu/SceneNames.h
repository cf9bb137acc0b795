#pragma once
// The scene names the game loads by.
#include <string>

#include "platform/GameObject.h"

class SceneNames : public Behaviour<SceneNames> {
public:
    static inline const std::string MENU = "Menu";
    static inline const std::string LEVELSELECTION = "LevelSelection";  // no such scene
    static inline const std::string GAMEPLAY = "InGame";
    static inline const std::string MAINSCENE = "Level 1";  // no such scene
};
