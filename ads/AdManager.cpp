#include "ads/AdManager.h"

#include <cstdlib>

#include "platform/Ads.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Store.h"

static StaticReset resetAdManager([] { AdManager::_instance = nullptr; });

namespace {
// The app store's web host is a setting until the game has a store page.
std::string storeHost() {
    const char* host = std::getenv("TWIRL_STORE_HOST");
    return host && *host ? host : "store.invalid";
}

AdsController* controller() {
    AdsController* c = AdsController::Instance();
    if (!c) Log::warning("AdManager: no advertising controller in the scene");
    return c;
}
}  // namespace

AdManager* AdManager::Instance() {
    if (!_instance && Engine::running()) _instance = Engine::current().findComponent<AdManager>();
    return _instance.get();
}

void AdManager::onLoad() {
    if (_instance && _instance.get() != this) {
        // A scene loaded again brings its own copy; the first facade of the run stays.
        GameObject::destroy(&gameObject());
        return;
    }
    _instance = this;
    GameObject::keepAcrossScenes(&gameObject());
    if (Prefs::getInt("sessioncount") == 0) Prefs::setInt("sessioncount", 0);
    if (Prefs::getInt("Rateclick") == 0) Prefs::setInt("Rateclick", 0);
    Prefs::setInt("sessioncount", saturatingAdd(Prefs::getInt("sessioncount"), 1));  // stops at the top
}

void AdManager::onDestroyed() {
    if (_instance.get() == this) _instance = nullptr;
}

void AdManager::ShowRewarded() {
    if (AdsController* c = controller()) c->showRewarded();
}

void AdManager::HideBanner() {
    AdsController* c = controller();
    if (c && c->hasBanner()) c->destroyBanner();
}

void AdManager::RateUS() {
    Application::openURL("https://" + storeHost() + "/store/apps/details?id=" + PackageName);
    Prefs::setInt("Rateclick", 1);
}

// The interstitial and banner requests reach no advertising call in this game.
void AdManager::ShowInterstitial() {}
void AdManager::RequestInterstitial() {}
void AdManager::ShowBanner() {}
void AdManager::RequestRewarded() {}
void AdManager::RequestBanner() {}
void AdManager::OnRewardedEarned() {}
void AdManager::ShowMoregames() {}
