#pragma once
// Stand-in for the mobile advertising SDK's controller. It "loads" a rewarded video when it is
// loaded and records what it is asked to do; it shows nothing and pays nothing.
#include <string>
#include <vector>

#include "platform/GameObject.h"

class AdsController : public Behaviour<AdsController> {
public:
    // The live controller in the loaded scenes, or null.
    static AdsController* Instance();

    bool rewardedLoaded() const { return rewardedLoaded_; }
    bool hasBanner() const { return hasBanner_; }
    int rewardedShown() const { return rewardedShown_; }
    int bannersDestroyed() const { return bannersDestroyed_; }
    int rewardedLoads() const { return rewardedLoads_; }
    // Requests in order: "load rewarded", "show rewarded", "destroy banner".
    const std::vector<std::string>& requests() const { return requests_; }

    void showRewarded();  // shows the loaded video (records it) and loads the next one
    void destroyBanner(); // removes the banner if there is one
    void showBanner();    // for tests and scenes that want a banner to remove

    void onLoad() override;

private:
    void loadRewarded();
    bool rewardedLoaded_ = false;
    bool hasBanner_ = false;
    int rewardedShown_ = 0;
    int bannersDestroyed_ = 0;
    int rewardedLoads_ = 0;
    std::vector<std::string> requests_;
};
