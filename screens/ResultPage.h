#pragma once
// The page that opens when a throw has ended: this throw's spins, the total and the best; collect
// the spins as coins, take the video bonus, or go home.
#include "platform/GameObject.h"
#include "platform/Ref.h"
#include "platform/Render.h"
#include "platform/Types.h"
#include "screens/Sharing.h"

class ResultPage : public Behaviour<ResultPage> {
public:
    static inline ResultPage* Instance = nullptr;
    Ref<Text> currentSpinsTxt;
    Ref<Text> totalSpinsTxt;
    Ref<Text> bestSpinsTxt;
    Ref<Text> GlobalRankTxt;
    Ref<GameObject> collectBtn;
    Ref<GameObject> twitter;
    Ref<GameObject> rate;
    Ref<GameObject> fbshare;
    Ref<GameObject> homeBtn;
    Ref<GameObject> watchVideoBtn;
    Vec3 fbshareDefaultPos{0, 0, 0};
    Vec3 rateDefaultPos{0, 0, 0};
    Vec3 twitterDefaultPos{0, 0, 0};
    Ref<Text> collectCoinsTxt;
    Ref<Text> videoEarnCoinsTxt;
    Ref<Text> headlineTxt;  // the page's title, fitted to the throw
    Ref<GameObject> trophyObj;  // above the title, for a throw that counted spins
    ShareCardMaker shareCard;  // the share button's card and notice (scene data)

    // The title for a throw of `spins` spins; `newBest` when it beat the stored best.
    static std::string headlineFor(int spins, bool newBest);

    void onLoad() override;
    void onDestroyed() override;

    void Open();
    void collect();
    void watchVideoToEarnCoins();
    void homeClick();
    void close();
    void shareClick();  // the share button: a card of this throw, and a line of text
    bool onBack() override;  // back collects, like the collect button
};
