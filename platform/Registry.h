#pragma once
// Names the scripted runner finds objects by: "Class.field", "Class.field[i]", "Class",
// "spinnerUnlockCheck[K].field", and "Class.handler" for the button bound to a handler. Scene
// builders register them; a scene load clears them.
#include <functional>
#include <string>
#include <vector>

class GameObject;
class HitArea;

namespace Registry {
void add(const std::string& name, std::function<GameObject*()> find);
void add(const std::string& name, GameObject* object);
GameObject* find(const std::string& name);  // null when unknown or destroyed
bool known(const std::string& name);
std::vector<std::string> names();
void clear();
}  // namespace Registry
