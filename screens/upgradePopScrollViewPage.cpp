/*
 * Keeps the page hidden until open() is called and, on its first frame, moves the models into the
 * spinner's own slot order. That order is read from spinCheck::Instance, so the spinner must have
 * loaded by then; without it the models stay where they are. open() and close() switch the page
 * and its light together.
 */
#include "screens/upgradePopScrollViewPage.h"

#include "platform/Engine.h"
#include "platform/Format.h"
#include "platform/Log.h"
#include "spinner/spinCheck.h"

static StaticReset resetUpgradePopScrollViewPage([] { upgradePopScrollViewPage::Instance = nullptr; });

void upgradePopScrollViewPage::onLoad() {
    Instance = this;
    gameObject().hide();
}

void upgradePopScrollViewPage::onDestroyed() {
    // Another page may have taken Instance since, so it is cleared only by its current holder.
    if (Instance == this) Instance = nullptr;
}

// Model i goes under holder newFidgetIndex[i] - 1, the same order as the spinner slots.
void upgradePopScrollViewPage::onFirstFrame() {
    spinCheck* spinner = spinCheck::Instance;
    if (!spinner) {
        Log::warning("upgradePopScrollViewPage: no spinner to order the models by");
        return;
    }
    const std::vector<int>& order = spinner->newFidgetIndex;
    for (std::size_t i = 0; i < ScrollItemParent.size(); ++i) {
        int n = i < order.size() ? order[i] : 0;
        // Entries are 1-based: 30 means index 29. A missing entry was read as 0 and is refused
        // here with the other bad ones.
        if (i >= originalFidgets.size() || !originalFidgets[i] || n < 1 ||
            n > int(ScrollItemParent.size()) || !ScrollItemParent[std::size_t(n - 1)]) {
            Log::warning("upgradePopScrollViewPage: no place for model " + toText(int(i)));
            continue;
        }
        GameObject* model = originalFidgets[i].get();
        model->setParent(ScrollItemParent[std::size_t(n - 1)].get(), true);
        Vec3 p = model->transform().localPosition();
        // Only y is zeroed; x and z stay as the move under the holder left them.
        p.y = 0;
        model->transform().setLocalPosition(p);
    }
}

void upgradePopScrollViewPage::open() {
    gameObject().show();
    if (pointLightObj) pointLightObj->show();
}

void upgradePopScrollViewPage::close() {
    Log::info("-------- upgradePopScrollViewPage close");
    gameObject().hide();
    if (pointLightObj) pointLightObj->hide();
}
