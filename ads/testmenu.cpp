/*
 * Passes a test screen's first frame and its two ad requests on to the shared AdManager, looked up
 * afresh each time; without one, only a warning is logged.
 */
#include "ads/testmenu.h"

#include "ads/AdManager.h"
#include "platform/Log.h"

namespace {
AdManager* facade() {
    AdManager* ads = AdManager::Instance();
    if (!ads) Log::warning("testmenu: no AdManager in the scene");
    return ads;
}
}  // namespace

void testmenu::onFirstFrame() {
    if (AdManager* ads = facade()) ads->ShowBanner();
}

void testmenu::Showmainad() {
    if (AdManager* ads = facade()) ads->ShowInterstitial();
}

void testmenu::showrewardad() {
    if (AdManager* ads = facade()) ads->ShowRewarded();
}
