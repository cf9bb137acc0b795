/*
 * Maps names to finder functions that run at each lookup, so a name can follow a changing object.
 * Adding a name again replaces its finder.
 */
#include "platform/Registry.h"

#include <map>

#include "platform/GameObject.h"

namespace {
std::map<std::string, std::function<GameObject*()>>& entries() {
    static std::map<std::string, std::function<GameObject*()>> e;
    return e;
}
}  // namespace

namespace Registry {
void add(const std::string& name, std::function<GameObject*()> find) { entries()[name] = std::move(find); }
void add(const std::string& name, GameObject* object) {
    // The handle, unlike a raw pointer, gives null once the object is destroyed.
    Ref<GameObject> ref(object);
    entries()[name] = [ref] { return ref.get(); };
}
GameObject* find(const std::string& name) {
    auto it = entries().find(name);
    if (it == entries().end()) return nullptr;
    GameObject* o = it->second();
    return (o && !o->destroyed()) ? o : nullptr;
}
// True even while find() gives null for a registered name.
bool known(const std::string& name) { return entries().count(name) != 0; }
std::vector<std::string> names() {
    std::vector<std::string> out;
    // The map's order makes the names come out sorted.
    for (auto& [k, v] : entries()) out.push_back(k);
    return out;
}
void clear() { entries().clear(); }
}  // namespace Registry
