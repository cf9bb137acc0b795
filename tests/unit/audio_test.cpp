// The sound catalogue and the three players: the effect pool's growth and reuse, the scene-load
// cut, the volume and mute broadcasts, volume units, the loop player's pause rules, and where
// the players live.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "audio/AudioClipManager.h"
#include "audio/BGSoundManager.h"
#include "audio/LoopSoundManager.h"
#include "audio/PlaySound.h"
#include "audio/SoundManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/backend/headless/Headless.h"

namespace {

// Clip length comes from the sample count alone: seconds times the clip's default sampleRate,
// truncated to whole samples. The samples are all zero, since the tests look at timing and
// parameters and not at sound.
AudioClipPtr makeClip(const std::string& name, float seconds) {
    auto c = std::make_shared<AudioClip>();
    c->name = name;
    c->samples.assign(std::size_t(seconds * float(c->sampleRate)), 0);
    return c;
}

// The headless device, watched: every voice's clip and latest parameters.
class WatchedAudio : public HeadlessAudio {
public:
    // An entry outlives its voice: stop() only sets the flag, so a test can still look at voices
    // that were cut.
    struct Voice {
        std::string clip;
        VoiceParams params;
        bool stopped = false;
    };
    std::map<VoiceId, Voice> voices;
    // Holds starts, stops, pauses and resumes in call order. Parameter updates are left out, so a
    // volume or mute change never disturbs an expected event list.
    std::vector<std::string> events;

    // The base device runs first because it hands out the id that keys the record. The clip is
    // read for its name, so it must not be null.
    VoiceId start(const AudioClipPtr& clip, const VoiceParams& p) override {
        VoiceId id = HeadlessAudio::start(clip, p);
        voices[id] = {clip->name, p};
        events.push_back("start " + clip->name);
        return id;
    }
    // Overwrites the parameters in the record, so last().params shows what the device was told
    // most recently and not what the voice started with.
    void update(VoiceId id, const VoiceParams& p) override {
        HeadlessAudio::update(id, p);
        voices[id].params = p;
    }
    void stop(VoiceId id) override {
        HeadlessAudio::stop(id);
        voices[id].stopped = true;
        events.push_back("stop " + voices[id].clip);
    }
    void pause(VoiceId id) override {
        HeadlessAudio::pause(id);
        events.push_back("pause " + voices[id].clip);
    }
    void resume(VoiceId id) override {
        HeadlessAudio::resume(id);
        events.push_back("resume " + voices[id].clip);
    }
    // Takes the voice with the highest id, which is the newest one as long as the device hands out
    // rising ids. At least one voice must have been started, since rbegin() of an empty map may
    // not be dereferenced.
    const Voice& last() const { return voices.rbegin()->second; }
    // Asks the base device for its own view, whereas Voice::stopped only records that stop() was
    // called. The scene-load test checks both.
    bool sounding(VoiceId id) { return HeadlessAudio::playing(id); }
};

// Taking the lines also empties the log, so each call returns only what was logged since the
// previous one. Expected counts in the tests depend on that.
std::vector<std::string> logTexts() {
    std::vector<std::string> out;
    for (auto& l : Log::take()) out.push_back(l.text);
    return out;
}

class AudioTest : public ::testing::Test {
protected:
    // The raw pointer is fetched before the move because the engine then owns the device; it must
    // not be deleted here. The final Log::take() drops lines already logged, so each test starts
    // with an empty log. Both scenes have empty builders and add no objects of their own.
    AudioTest() {
        auto a = std::make_unique<WatchedAudio>();
        audio = a.get();
        engine.setAudio(std::move(a));
        engine.registerScene(0, "A", [] {});
        engine.registerScene(1, "B", [] {});
        Log::take();
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) engine.step();
    }
    // Picks the scene that is not current, so repeated calls go back and forth between A and B.
    // The load needs the step to be carried out, and that step counts as a frame in any timing
    // around it.
    void loadNextScene() {
        engine.loadScene(engine.sceneName() == "A" ? "B" : "A");
        engine.step();
    }
    std::vector<std::string> memberNames() {
        std::vector<std::string> out;
        for (auto& m : SoundManager::Instance()->AudioSources) out.push_back(m->gameObject().name());
        return out;
    }
    Engine engine;
    WatchedAudio* audio = nullptr;
};

TEST_F(AudioTest, PoolGrowsOnlyWhenEveryMemberIsBusy) {
    auto clip = makeClip("fx", 0.5f);
    SoundManager* sm = SoundManager::Instance();
    sm->PlayAudioClip(clip, 1);
    EXPECT_EQ(logTexts(), (std::vector<std::string>{"Creating new AudioSource"}));
    sm->PlayAudioClip(clip, 1);  // same frame: the first member is busy
    // One frame is far short of the 30 that a 0.5 s clip lasts, so the third play finds no free
    // member.
    steps(1);
    sm->PlayAudioClip(clip, 1);  // both still busy
    EXPECT_EQ(memberNames(), (std::vector<std::string>{"AudioSource1", "AudioSource2", "AudioSource3"}));
    for (auto& m : sm->AudioSources) EXPECT_EQ(m->gameObject().parent(), &sm->gameObject());
    EXPECT_EQ(sm->gameObject().name(), "SoundManager");
    EXPECT_EQ(logTexts().size(), 2u);  // one line per new member
}

// Uses plain TEST because each case builds its own Engine and so begins with an empty pool. The
// two cases sit on either side of the limit: 0.5 s at 60 frames a second is 30, so after 29 steps
// the pool grows and after 30 the first member is reused.
TEST(AudioPool, MemberStaysBusyForExactlyTheClipLength) {
    // A 0.5 s clip keeps its member for 30 frames; a moment before that a new member is made.
    struct Case {
        int framesLater;
        std::vector<std::string> members;
    };
    for (const Case& c : {Case{29, {"AudioSource1", "AudioSource2"}}, Case{30, {"AudioSource1"}}}) {
        Engine e;  // a fresh game per case
        e.registerScene(0, "A", [] {});
        auto clip = makeClip("fx", 0.5f);
        SoundManager::Instance()->PlayAudioClip(clip, 1);
        for (int i = 0; i < c.framesLater; ++i) e.step();
        SoundManager::Instance()->PlayAudioClip(clip, 1);
        std::vector<std::string> names;
        for (auto& m : SoundManager::Instance()->AudioSources) names.push_back(m->gameObject().name());
        EXPECT_EQ(names, c.members) << "after " << c.framesLater << " frames";
    }
}

TEST_F(AudioTest, SceneLoadCutsEveryEffectButItsMemberStaysBusyUntilTheClipLengthHasPassed) {
    auto longClip = makeClip("button", 1.0f);
    SoundManager::Instance()->PlayAudioClip(longClip, 1);
    SoundManager::Instance()->PlayAudioClip(longClip, 1);
    steps(1);
    loadNextScene();
    // Without this check an empty map would let the loop below pass without testing anything.
    ASSERT_EQ(audio->voices.size(), 2u);
    for (auto& [id, v] : audio->voices) {
        EXPECT_TRUE(v.stopped);
        EXPECT_FALSE(audio->sounding(id));
    }
    // The busy flag follows the clip's length and not the voice: the device has gone silent, yet
    // the member is not free.
    EXPECT_TRUE(SoundManager::Instance()->AudioSources[0]->isPlayingClip);
    // The count is 1 step before the load, 1 inside loadNextScene() and 57 here, which makes 59 of
    // the clip's 60 frames.
    steps(57);  // 59 frames since the start: still busy, so a third member is made
    SoundManager::Instance()->PlayAudioClip(longClip, 1);
    EXPECT_EQ(memberNames().size(), 3u);
    steps(1);  // 60 frames: the first member is free again
    SoundManager::Instance()->PlayAudioClip(longClip, 1);
    EXPECT_EQ(memberNames().size(), 3u);
}

TEST_F(AudioTest, VolumeBroadcastReachesSubscribedMembersInOrderAndLastsUntilTheirNextEffect) {
    auto clip = makeClip("fx", 0.1f);
    SoundManager* sm = SoundManager::Instance();
    std::vector<float> seenByMember;
    // Subscribed before the member: the member has not heard the volume yet; after it: it has.
    SoundManager::SetVolumeEvent.add(this, [&](float) {
        // The -1 stands for an empty pool. By the time SetVolume broadcasts, the member exists, so
        // this handler reads its old volume of 1.
        seenByMember.push_back(sm->AudioSources.empty() ? -1 : sm->AudioSources[0]->source()->volume());
    });
    sm->PlayAudioClip(clip, 1);
    int after = 0;
    SoundManager::SetVolumeEvent.add(&after, [&](float) {
        seenByMember.push_back(sm->AudioSources[0]->source()->volume());
    });
    // Handlers run in the order they subscribed: the first lambda, then the member, which
    // subscribed when PlayAudioClip made it, then the second lambda. 50 percent becomes 0.5, so
    // the two lambdas see 1.0 and 0.5.
    sm->SetVolume(50);
    EXPECT_EQ(seenByMember, (std::vector<float>{1.0f, 0.5f}));
    EXPECT_FLOAT_EQ(audio->last().params.volume, 0.5f);  // the playing effect hears it too
    // A 0.1 s clip lasts 6 frames, so after 10 the member is free and the next play reuses it
    // instead of adding another.
    steps(10);
    sm->PlayAudioClip(clip, 1);  // the member's next effect plays at its own volume
    EXPECT_FLOAT_EQ(sm->AudioSources[0]->source()->volume(), 1.0f);
    EXPECT_FLOAT_EQ(audio->last().params.volume, 1.0f);
}

TEST_F(AudioTest, HiddenMemberHearsNoBroadcastUntilShownAgain) {
    auto clip = makeClip("fx", 0.1f);
    SoundManager* sm = SoundManager::Instance();
    sm->PlayAudioClip(clip, 1);
    PlaySound* member = sm->AudioSources[0].get();
    // Hiding takes the member off both broadcasts, so neither the mute nor the 20 percent volume
    // below reaches its source.
    member->gameObject().hide();
    sm->IsMute(true);
    sm->SetVolume(20);
    EXPECT_FALSE(member->source()->mute());
    EXPECT_FLOAT_EQ(member->source()->volume(), 1.0f);
    member->gameObject().show();
    // The mute is sent again before the check, so the test does not settle whether show() alone
    // would bring the member up to date.
    sm->IsMute(true);
    EXPECT_TRUE(member->source()->mute());
    EXPECT_EQ(SoundManager::MuteEvent.size(), 1u);  // shown twice, subscribed once
}

TEST_F(AudioTest, MuteSetBeforeAnyEffectMutesTheFirstMemberAndBroadcastsLater) {
    auto clip = makeClip("fx", 1.0f);
    SoundManager::Instance()->IsMute(true);
    // The mute broadcast came before this member existed, so the player must pass its own mute
    // state on when it makes one.
    SoundManager::Instance()->PlayAudioClip(clip, 1);
    EXPECT_TRUE(audio->last().params.mute);
    SoundManager::Instance()->IsMute(false);
    EXPECT_FALSE(audio->last().params.mute);  // the playing effect is unmuted at once
    EXPECT_FALSE(SoundManager::Instance()->IsMute());
}

// SetVolume takes a percentage on all three players, so 40 becomes 0.4, while the volume given
// with an effect is already a fraction from 0 to 1. Mixing the two units up would be wrong by a
// factor of 100.
TEST_F(AudioTest, VolumeUnitsOfEachPlayer) {
    auto music = makeClip("music", 2.0f), fx = makeClip("fx", 1.0f);
    BGSoundManager* bg = BGSoundManager::Instance();
    bg->PlayAudioClip(music);
    EXPECT_FLOAT_EQ(audio->last().params.volume, 0.75f);  // the music starts at 75 percent
    bg->SetVolume(40);
    EXPECT_FLOAT_EQ(bg->source()->volume(), 0.4f);
    LoopSoundManager::Instance()->SetVolume(40);
    EXPECT_FLOAT_EQ(LoopSoundManager::Instance()->source()->volume(), 0.4f);
    SoundManager::Instance()->PlayAudioClip(fx, 0.3f);  // effects take a fraction
    EXPECT_FLOAT_EQ(audio->last().params.volume, 0.3f);
    SoundManager::Instance()->SetVolume(40);
    EXPECT_FLOAT_EQ(SoundManager::Instance()->AudioSources[0]->source()->volume(), 0.4f);
}

TEST_F(AudioTest, MenuMusicLogsThenPlaysLoopedAndRestartsWhenPlayedAgain) {
    GameObject* o = GameObject::create("sounds");
    auto& cat = o->addComponent<AudioClipManager>();
    cat.Play(MenuSounds::BG);  // empty catalogue: only the first line
    EXPECT_EQ(logTexts(), (std::vector<std::string>{"play menu bg 11111"}));
    EXPECT_TRUE(audio->voices.empty());

    // A sound's id is its index here: BG is 0, Button is 1 and left empty, RestBtn is 2. Unlock
    // lies past these three slots.
    cat.Sounds = {makeClip("BG", 3.0f), nullptr, makeClip("RestBtn", 0.2f)};
    cat.Play(MenuSounds::BG);
    EXPECT_EQ(logTexts(), (std::vector<std::string>{"play menu bg 11111", "play menu bg 22222=BG"}));
    EXPECT_TRUE(audio->last().params.loop);
    steps(30);
    cat.Play(MenuSounds::BG);
    // Playing the same clip again is not ignored: the running voice is stopped before a new one
    // starts.
    EXPECT_EQ(audio->events, (std::vector<std::string>{"start BG", "stop BG", "start BG"}));
    EXPECT_EQ(logTexts().size(), 2u);

    audio->events.clear();
    cat.Play(MenuSounds::Button);  // empty slot: silent, nothing logged
    cat.Play(InGameSounds::Unlock, 1);  // past the end: silent
    cat.Play(MenuSounds::RestBtn);
    EXPECT_EQ(audio->events, (std::vector<std::string>{"start RestBtn"}));
    // Only RestBtn made the pool grow. The two silent calls did not even create a member, or its
    // log line would show up here.
    EXPECT_EQ(logTexts(), (std::vector<std::string>{"Creating new AudioSource"}));
}

TEST_F(AudioTest, CatalogueSendsIdZeroToTheMusicPlayerAndTheRestToTheEffectPlayer) {
    auto& cat = GameObject::create("sounds")->addComponent<AudioClipManager>();
    // With every slot but 0 and 13 empty, a wrong index would start nothing and the clip name
    // checks would fail.
    cat.Sounds.assign(20, nullptr);
    cat.Sounds[0] = makeClip("BG", 3.0f);
    cat.Sounds[13] = makeClip("Result", 1.0f);
    cat.Play(InGameSounds::BG, 0.2f);  // music ignores the volume
    EXPECT_EQ(audio->last().clip, "BG");
    EXPECT_TRUE(audio->last().params.loop);
    EXPECT_FLOAT_EQ(audio->last().params.volume, 0.75f);
    cat.Play(InGameSounds::Result, 1);
    EXPECT_EQ(audio->last().clip, "Result");
    EXPECT_FALSE(audio->last().params.loop);
    EXPECT_EQ(SoundManager::Instance()->AudioSources.size(), 1u);
    EXPECT_EQ(BGSoundManager::Instance()->source()->clip->name, "BG");
}

TEST_F(AudioTest, CatalogueIsFoundPerSceneAndNeverCreated) {
    // Unlike the players, whose Instance() makes one on demand, the catalogue's Instance() only
    // looks and returns null when the scene has none.
    EXPECT_EQ(AudioClipManager::Instance(), nullptr);
    engine.registerScene(2, "WithSounds", [] { GameObject::create("s")->addComponent<AudioClipManager>(); });
    engine.loadScene("WithSounds");
    engine.step();
    AudioClipManager* first = AudioClipManager::Instance();
    ASSERT_NE(first, nullptr);
    engine.loadScene("A");
    engine.step();
    EXPECT_EQ(AudioClipManager::Instance(), nullptr);
}

TEST_F(AudioTest, LoopPlayerPauseAndResumeRules) {
    auto a = makeClip("a", 1.0f), b = makeClip("b", 1.0f);
    LoopSoundManager* loop = LoopSoundManager::Instance();
    loop->Pause();  // nothing plays: nothing is set
    EXPECT_FALSE(loop->isPauseCalled);
    loop->Playclip(a);
    EXPECT_EQ(audio->events, (std::vector<std::string>{"start a"}));
    EXPECT_TRUE(audio->last().params.loop);
    loop->Pause();
    EXPECT_TRUE(loop->isPauseCalled);
    loop->Playclip(b);  // resumes the paused clip and ignores b
    EXPECT_FALSE(loop->isPauseCalled);
    EXPECT_EQ(audio->events, (std::vector<std::string>{"start a", "pause a", "resume a"}));
    // The call before used up the pause, so the same call with the same clip now replaces a
    // instead of resuming it.
    loop->Playclip(b);  // a new play: a stops, b starts
    EXPECT_EQ(audio->events.back(), "start b");
    loop->Playclip(nullptr);  // an absent clip leaves the player stopped
    EXPECT_EQ(audio->events.back(), "stop b");
    EXPECT_FALSE(loop->source()->isPlaying());
    loop->Playclip(a);
    loop->Pause();
    // Stopping has to drop the pause as well. Playclip on a paused player resumes and ignores its
    // argument, so b would otherwise not start.
    loop->Stop();  // clears the pause; the next play is a fresh one
    EXPECT_FALSE(loop->isPauseCalled);
    loop->Playclip(b);
    EXPECT_EQ(audio->events.back(), "start b");
}

TEST_F(AudioTest, MusicAndEffectPlayersSurviveLoadsAndTheLoopPlayerIsMadeAnew) {
    BGSoundManager* bg = BGSoundManager::Instance();
    SoundManager* sm = SoundManager::Instance();
    LoopSoundManager* loop = LoopSoundManager::Instance();
    EXPECT_EQ(bg->gameObject().name(), "BGSoundManager");
    EXPECT_EQ(loop->gameObject().name(), "LoopSoundManager");
    bg->PlayAudioClip(makeClip("music", 5.0f));
    // The mute marks the old player. An unmuted one after the load shows that it was replaced;
    // comparing addresses would be less reliable, as a new object may reuse the old memory.
    loop->IsMute(true);
    loadNextScene();
    EXPECT_EQ(BGSoundManager::Instance(), bg);
    EXPECT_EQ(SoundManager::Instance(), sm);
    EXPECT_TRUE(bg->source()->isPlaying());  // the music goes on across the load
    LoopSoundManager* again = LoopSoundManager::Instance();
    EXPECT_FALSE(again->IsMute());  // a new player, unmuted
    bg->StopPlaying();
    EXPECT_FALSE(bg->source()->isPlaying());
}

TEST_F(AudioTest, MusicMuteBelongsToTheSourceAndHoldsAcrossClipChanges) {
    BGSoundManager* bg = BGSoundManager::Instance();
    bg->IsMute(true);
    // The mute was set before any clip existed, and each play starts a new voice, so the flag has
    // to be handed to the device every time.
    bg->PlayAudioClip(makeClip("one", 2.0f));
    bg->PlayAudioClip(makeClip("two", 2.0f));
    EXPECT_TRUE(audio->last().params.mute);
    EXPECT_TRUE(bg->IsMute());
}

TEST_F(AudioTest, DelayedPlayWaitsAFrameAtHalfVolumeAndTheMusicVolumeChangerWaitsItsTime) {
    auto& cat = GameObject::create("sounds")->addComponent<AudioClipManager>();
    cat.Sounds = {makeClip("BG", 3.0f), makeClip("Button", 0.2f)};
    BGSoundManager::Instance()->PlayAudioClip(cat.Sounds[0]);
    cat.startRoutine(cat.PlaywithDelay(1));
    cat.startRoutine(cat.PlaywithDelay(5));  // no such slot: nothing plays
    // 0.5 s is 30 frames. The steps below add up to 1 + 28 = 29, where the volume is still 0.75,
    // and the last one reaches 30.
    cat.startRoutine(cat.BGvolumeChanger(0.5f));
    EXPECT_EQ(audio->voices.size(), 1u);
    steps(1);
    ASSERT_EQ(audio->voices.size(), 2u);
    EXPECT_EQ(audio->last().clip, "Button");
    EXPECT_FLOAT_EQ(audio->last().params.volume, 0.5f);
    auto lines = logTexts();
    // The routine for slot 1 was started first and logs the new pool member, so the message about
    // slot 5 is the last line.
    EXPECT_EQ(lines.back(), "PlaywithDelay: no sound slot 5");
    steps(28);
    EXPECT_FLOAT_EQ(BGSoundManager::Instance()->source()->volume(), 0.75f);
    steps(1);  // 30 frames: full volume
    EXPECT_FLOAT_EQ(BGSoundManager::Instance()->source()->volume(), 1.0f);
}

TEST_F(AudioTest, TemplateMembersAreCopiesAndTheTemplateStaysForLaterGrowth) {
    GameObject* tpl = GameObject::create("template");
    tpl->addComponent<AudioSource>().setPitch(1.5f);
    tpl->hide();  // a template sits hidden in the scene
    auto clip = makeClip("fx", 1.0f);
    SoundManager* sm = SoundManager::Instance();
    sm->Clips = {clip};
    // The second argument is an index into Clips, so Clips must be filled first. The player also
    // keeps the template, which is how the next call, given only a clip, still makes a member with
    // pitch 1.5.
    sm->PlayAudioClip(tpl, 0);
    sm->PlayAudioClip(clip, 1);
    ASSERT_EQ(sm->AudioSources.size(), 2u);
    for (auto& m : sm->AudioSources) {
        EXPECT_FLOAT_EQ(m->source()->pitch(), 1.5f);
        // The copies must be shown although their template is hidden.
        EXPECT_TRUE(m->gameObject().activeInHierarchy());
    }
    EXPECT_EQ(memberNames(), (std::vector<std::string>{"AudioSource1", "AudioSource2"}));
    EXPECT_EQ(tpl->childCount(), 0);
    Log::take();
    sm->PlayAudioClip(3);  // past the end of Clips: nothing plays
    // No frame has passed, so both members are still busy and any effect that played would have
    // made a third. A size of 2 therefore proves that nothing did.
    EXPECT_EQ(sm->AudioSources.size(), 2u);
}

}  // namespace
