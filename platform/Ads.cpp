#include "platform/Ads.h"

#include "platform/Engine.h"

AdsController* AdsController::Instance() {
    if (!Engine::running()) return nullptr;
    return Engine::current().findComponent<AdsController>();
}

void AdsController::onLoad() { loadRewarded(); }

void AdsController::loadRewarded() {
    rewardedLoaded_ = true;
    ++rewardedLoads_;
    requests_.push_back("load rewarded");
}

void AdsController::showRewarded() {
    requests_.push_back("show rewarded");
    if (!rewardedLoaded_) return;  // nothing ready: skipped, as the SDK would
    rewardedLoaded_ = false;
    ++rewardedShown_;
    loadRewarded();  // the SDK preloads the next video on its own
}

void AdsController::showBanner() { hasBanner_ = true; }

void AdsController::destroyBanner() {
    requests_.push_back("destroy banner");
    if (!hasBanner_) return;
    hasBanner_ = false;
    ++bannersDestroyed_;
}
