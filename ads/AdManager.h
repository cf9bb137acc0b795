#pragma once
// The one way into the advertising SDK; also the store's rating link and the run counter.
#include <string>

#include "platform/GameObject.h"
#include "platform/Ref.h"

class AdManager : public Behaviour<AdManager> {
public:
    // Finds a live facade (never creates one).
    static AdManager* Instance();

    // The game's application id on the app store (the scene sets it from the settings).
    std::string PackageName;

    void ShowRewarded();
    void ShowInterstitial();
    void RequestInterstitial();
    void ShowBanner();
    void HideBanner();
    void RateUS();
    void RequestRewarded();
    void RequestBanner();
    void OnRewardedEarned();
    void ShowMoregames();

    void onLoad() override;
    void onDestroyed() override;

    static inline Ref<AdManager> _instance;
};
