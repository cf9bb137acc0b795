#pragma once
// The shop's second page: the spinner models of the list, each under its holder, and their light.
#include <vector>

#include "platform/GameObject.h"

class upgradePopScrollViewPage : public Behaviour<upgradePopScrollViewPage> {
public:
    static inline upgradePopScrollViewPage* Instance = nullptr;

    Ref<GameObject> pointLightObj;
    std::vector<Ref<GameObject>> originalFidgets;   // the models, in authoring order
    std::vector<Ref<GameObject>> ScrollItemParent;  // the holders, one per list position

    void onLoad() override;
    void onFirstFrame() override;  // puts each model under its holder
    void onDestroyed() override;

    void open();
    void close();
};
