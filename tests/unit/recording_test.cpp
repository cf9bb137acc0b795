// What the scripted runner records, and only while it does: the sounds started and the links
// opened, by decorators around the engine's backends, and the log's lines, by a recorder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Recording.h"
#include "platform/backend/headless/Headless.h"

namespace {

// Stands for a real backend: counts what reaches it.
struct CountingLinks : LinkOpener {
    std::vector<std::string>* opened;
    explicit CountingLinks(std::vector<std::string>* o) : opened(o) {}
    void open(const std::string& url) override { opened->push_back(url); }
};

AudioClipPtr clipNamed(const std::string& name) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    clip->samples.assign(4410, 0);  // 0.1 s
    return clip;
}

TEST(Recording, SoundsAreRecordedAsStartedAndStillPlay) {
    Engine engine;
    RecordingAudio& sounds = recordSounds(engine);
    GameObject* o = GameObject::create("speaker");
    auto& source = o->addComponent<AudioSource>();
    source.clip = clipNamed("RestBtn");
    source.setVolume(0.5f);
    source.setPitch(1.5f);
    source.play();
    source.playOneShot(clipNamed("click3"), 0.5f);
    source.setMute(true);
    source.playOneShot(clipNamed("Swipe"));
    EXPECT_TRUE(source.isPlaying());  // the wrapped backend plays it
    std::vector<SoundStart> starts = sounds.take();
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[0].clip, "RestBtn");
    EXPECT_EQ(starts[0].volume, 0.5f);
    EXPECT_EQ(starts[0].pitch, 1.5f);
    EXPECT_FALSE(starts[0].muted);
    EXPECT_EQ(starts[1].clip, "click3");
    EXPECT_EQ(starts[1].volume, 0.25f);
    EXPECT_TRUE(starts[2].muted);
    EXPECT_TRUE(sounds.take().empty());
    for (int i = 0; i < 12; ++i) engine.step();  // 0.1 s at pitch 1.5 is over
    EXPECT_FALSE(source.isPlaying());
}

TEST(Recording, LinksAreRecordedAndStillOpened) {
    Engine engine;
    std::vector<std::string> opened;
    engine.setLinkOpener(std::make_unique<CountingLinks>(&opened));
    RecordingLinks& links = recordLinks(engine);
    Application::openURL("https://store.invalid/a");
    Application::openURL("https://store.invalid/b");
    EXPECT_EQ(links.take(), (std::vector<std::string>{"https://store.invalid/a", "https://store.invalid/b"}));
    EXPECT_TRUE(links.take().empty());
    EXPECT_EQ(opened, (std::vector<std::string>{"https://store.invalid/a", "https://store.invalid/b"}));
}

// The test binary keeps a recorder of its own; a recorder made later takes over while it lives.
TEST(Recording, ALogRecorderKeepsTheLinesWrittenWhileItLives) {
    Log::clear();
    Log::info("before");
    {
        LogRecorder inner;
        EXPECT_TRUE(Log::take().empty());
        Log::warning("during");
        std::vector<LogLine> lines = Log::take();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].text, "during");
        EXPECT_EQ(lines[0].level, LogLevel::Warning);
        Log::info("lost with the inner recorder");
    }
    Log::info("after");
    std::vector<std::string> outer;
    for (auto& l : Log::take()) outer.push_back(l.text);
    EXPECT_EQ(outer, (std::vector<std::string>{"before", "after"}));
}

TEST(RecordingDeathTest, UsingTheEngineWhenThereIsNoneStopsWithAMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_FALSE(Engine::running());
    EXPECT_DEATH(GameObject::create("orphan"), "the engine was used before one was made");
}

}  // namespace
