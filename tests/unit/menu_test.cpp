// The menu's small components: the pulse of TweenLoop, the texture swap of HoverEffect, and the
// scene names.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "audio/BGSoundManager.h"
#include "audio/SoundManager.h"
#include "menu/HoverEffect.h"
#include "menu/KeepAcrossScenes.h"
#include "menu/SceneNames.h"
#include "menu/TweenLoop.h"
#include "platform/Engine.h"
#include "platform/Render.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/UI.h"
#include "platform/backend/headless/Headless.h"
#include "scenes/Scenes.h"

namespace {

class MenuPartsTest : public ::testing::Test {
protected:
    void steps(int n) {
        for (int i = 0; i < n; ++i) engine.step();
    }
    Engine engine;
};

TEST_F(MenuPartsTest, PulseGrowsByValInTimeAndShrinksBackEndlessly) {
    GameObject* o = GameObject::create("play");
    o->transform().setLocalScale({2, 2, 1});
    auto& loop = o->addComponent<TweenLoop>();
    EXPECT_EQ(loop.orgScale, Vec3(2, 2, 1));
    steps(90);  // the first frame begins it and moves it on; 1.5 s later it is at its largest
    EXPECT_NEAR(o->transform().localScale().x, 2.2f, 1e-4);
    EXPECT_NEAR(o->transform().localScale().y, 2.2f, 1e-4);
    EXPECT_FLOAT_EQ(o->transform().localScale().z, 1);
    steps(90);
    EXPECT_NEAR(o->transform().localScale().x, 2.0f, 1e-4);
    steps(45);
    EXPECT_NEAR(o->transform().localScale().x, 2.1f, 1e-4);  // linear, and still going
}

TEST_F(MenuPartsTest, HiddenMidPulseComesBackAtItsRecordedScaleAndWhite) {
    GameObject* o = GameObject::create("play");
    auto& img = o->addComponent<UIImage>();
    img.setColor({1, 0, 0, 1});
    auto& loop = o->addComponent<TweenLoop>();
    loop.needColor = true;
    EXPECT_EQ(img.color(), Color::white());  // shown: white whatever it was
    steps(40);
    EXPECT_GT(o->transform().localScale().x, 1.01f);
    EXPECT_LT(img.color().r, 0.99f);  // pulsing towards the grey
    o->hide();
    EXPECT_EQ(o->transform().localScale(), Vec3(1, 1, 1));
    EXPECT_EQ(img.color(), Color::white());
    steps(5);
    img.setColor({0, 0, 1, 1});
    o->transform().setLocalScale({3, 3, 3});
    o->show();
    EXPECT_EQ(o->transform().localScale(), Vec3(1, 1, 1));
    EXPECT_EQ(img.color(), Color::white());
}

struct HoverCase {
    bool normalSet, hoverSet;
    const char* whileOver;
    const char* afterLeave;
};

TEST(HoverEffectTest, SwapsOnlyToTexturesThatAreSet) {
    const HoverCase cases[] = {
        {true, true, "hover", "normal"},
        {false, true, "hover", "hover"},  // nothing to go back to: the hover picture stays
        {true, false, "start", "normal"},
        {false, false, "start", "start"},
    };
    for (const HoverCase& c : cases) {
        Engine engine;
        auto tex = [](int w) { return std::make_shared<const Image>("t", w, 1); };
        ImagePtr start = tex(1), normal = tex(2), hover = tex(3);
        auto name = [&](const ImagePtr& t) {
            return t == start ? "start" : t == normal ? "normal" : t == hover ? "hover" : "?";
        };
        GameObject* o = GameObject::create("button");
        auto& img = o->addComponent<UIImage>();
        img.size = {200, 200};
        img.setSprite(start);
        o->addComponent<HitArea>().size = {200, 200};
        auto& fx = o->addComponent<HoverEffect>();
        if (c.normalSet) fx.NormalTexxture = normal;
        if (c.hoverSet) fx.HoverTexture = hover;
        engine.pointerMove(360, 640);  // over the button at the centre
        engine.step();
        EXPECT_STREQ(name(img.sprite()), c.whileOver);
        engine.pointerMove(10, 10);
        engine.step();
        EXPECT_STREQ(name(img.sprite()), c.afterLeave);
    }
}

TEST_F(MenuPartsTest, KeptObjectSurvivesALoadAndEachLoadAddsAnother) {
    engine.registerScene(0, "Menu", [] { GameObject::create("keep")->addComponent<KeepAcrossScenes>(); });
    engine.loadScene(SceneNames::MENU);
    steps(1);
    engine.loadScene(SceneNames::MENU);
    steps(1);
    int kept = 0;
    for (auto& r : engine.roots())
        if (r->name() == "keep" && !r->destroyed()) ++kept;
    EXPECT_EQ(kept, 2);
    EXPECT_EQ(SceneNames::GAMEPLAY, "InGame");
}

// The real scenes: what the music and the effects do around the play button's scene load.
class CountingAudio : public HeadlessAudio {
public:
    std::map<VoiceId, std::string> clips;
    VoiceId start(const AudioClipPtr& clip, const VoiceParams& p) override {
        VoiceId id = HeadlessAudio::start(clip, p);
        clips[id] = clip->name;
        return id;
    }
    bool sounding(const std::string& clip) {
        for (auto& [id, name] : clips)
            if (name == clip && playing(id)) return true;
        return false;
    }
};

class MenuFlowTest : public ::testing::Test {
protected:
    MenuFlowTest() {
        auto a = std::make_unique<CountingAudio>();
        audio = a.get();
        engine.setAudio(std::move(a));
        registerScenes(engine);
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) engine.step();
    }
    void tap(const std::string& name) {
        GameObject* o = Registry::find(name);
        ASSERT_NE(o, nullptr) << name;
        engine.tap(*o->getComponent<HitArea>());
        engine.step();
    }
    Engine engine;
    CountingAudio* audio = nullptr;
};

TEST_F(MenuFlowTest, MusicGoesOnAcrossALoadUntilThePlayButtonStopsIt) {
    engine.loadScene("Menu");
    steps(60);
    EXPECT_TRUE(audio->sounding("BG"));
    engine.loadScene(0);  // any load that does not stop it: the music goes on
    steps(2);
    EXPECT_EQ(engine.sceneName(), "Splash");
    EXPECT_TRUE(audio->sounding("BG"));
    steps(180);  // back in the menu: the music starts again from the beginning
    ASSERT_EQ(engine.sceneName(), "Menu");
    EXPECT_EQ(std::count_if(audio->clips.begin(), audio->clips.end(),
                            [](auto& v) { return v.second == "BG"; }),
              2);
    Log::take();
    tap("menuPageHandler.guestClick");
    EXPECT_FALSE(audio->sounding("BG"));
    EXPECT_TRUE(audio->sounding("Button"));
    EXPECT_EQ(engine.sceneName(), "Menu");  // the game scene loads in the background
    auto lines = Log::take();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().text, "GuestClick");
    steps(1);
    EXPECT_EQ(engine.sceneName(), "InGame");
    EXPECT_FALSE(audio->sounding("Button"));  // cut once the game scene has loaded
    EXPECT_FALSE(audio->sounding("BG"));
}

}  // namespace
