// The music and sound settings: what is loaded, what is stored, and which players are muted.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "audio/BGSoundManager.h"
#include "audio/LoopSoundManager.h"
#include "audio/SoundManager.h"
#include "platform/Engine.h"
#include "platform/Store.h"
#include "store/SETTINGUTILS.h"

namespace {

// Runs SETTINGUTILS against a live Engine and checks three places after each load or save: the
// static flags, the numbers stored in Prefs, and the mute state of the three players. A load turns
// the stored number into a flag and a save writes a flag back. For music and sound, either one
// also sets the players' mutes from both flags. The flags are static, so each test starts with a
// new Engine, which puts them back to off.
struct Mutes {
    bool music, loop, effects;
    bool operator==(const Mutes&) const = default;
};
Mutes mutes() {
    return {BGSoundManager::Instance()->IsMute(), LoopSoundManager::Instance()->IsMute(),
            SoundManager::Instance()->IsMute()};
}
std::optional<int> stored(const std::string& key) {
    // A key never written gives nullopt, which the tests must tell apart from a stored 0.
    if (!Prefs::hasKey(key)) return std::nullopt;
    return Prefs::getInt(key);
}

TEST(Settings, LoadingMusicAndSound) {
    struct Case {
        const char* what;
        std::optional<int> mkey, skey;
        bool loadMusic, loadSound;
        bool music, sound;
        std::optional<int> mkeyAfter, skeyAfter;
        Mutes mutes;
    };
    // In each row the music player's mute is the opposite of the music flag, and the loop and
    // effects mutes are both the opposite of the sound flag. A missing key loads as on and is
    // stored as 1, while a stored 2 loads as off and stays 2.
    const Case cases[] = {
        // First run: music on and stored; sound not loaded yet, so the effects stay muted.
        {"first run, music", {}, {}, true, false, true, false, 1, {}, {false, true, true}},
        {"first run, both", {}, {}, true, true, true, true, 1, 1, {false, false, false}},
        {"sound stored off", 1, 0, true, true, true, false, 1, 0, {false, true, true}},
        {"only 1 is on", 2, 1, true, true, false, true, 2, 1, {true, false, false}},
        // Sound loaded before music: music is still off from the class set-up.
        {"sound alone", {}, 1, false, true, false, true, {}, 1, {true, false, false}},
    };
    for (const Case& c : cases) {
        // A new Engine for each row also empties Prefs: the last row expects no mkey, though the
        // row before it stored 2.
        Engine engine;
        if (c.mkey) Prefs::setInt("mkey", *c.mkey);
        if (c.skey) Prefs::setInt("skey", *c.skey);
        if (c.loadMusic) SETTINGUTILS::GetSaved_MusicStatus();
        if (c.loadSound) SETTINGUTILS::GetSaved_SoundStatus();
        EXPECT_EQ(SETTINGUTILS::music, c.music) << c.what;
        EXPECT_EQ(SETTINGUTILS::sound, c.sound) << c.what;
        EXPECT_EQ(stored("mkey"), c.mkeyAfter) << c.what;
        EXPECT_EQ(stored("skey"), c.skeyAfter) << c.what;
        EXPECT_TRUE(mutes() == c.mutes) << c.what;
    }
}

TEST(Settings, SavingSoundBeforeMusicIsKnownMutesTheMusic) {
    Engine engine;
    SETTINGUTILS::sound = true;
    SETTINGUTILS::saveSoundKey();
    EXPECT_EQ(stored("skey"), 1);
    EXPECT_EQ(stored("mkey"), std::nullopt);
    EXPECT_TRUE(mutes() == (Mutes{true, false, false}));
    SETTINGUTILS::music = true;
    SETTINGUTILS::sound = false;
    // Only mkey is written here. The stored skey keeps its 1 although the sound flag is now off
    // and the effects are muted.
    SETTINGUTILS::saveMusicKey();  // every save applies both flags
    EXPECT_EQ(stored("mkey"), 1);
    EXPECT_EQ(stored("skey"), 1);
    EXPECT_TRUE(mutes() == (Mutes{false, true, true}));
}

TEST(Settings, HintsAndNotificationsLoadWithoutStoring) {
    Engine engine;
    SETTINGUTILS::GetSaved_HintStatus();
    EXPECT_TRUE(SETTINGUTILS::Hint);
    EXPECT_FALSE(Prefs::hasKey("Hintkey"));
    SETTINGUTILS::saveHintKey();
    EXPECT_EQ(stored("Hintkey"), 1);

    EXPECT_TRUE(SETTINGUTILS::GetSaved_Notificationtatus());
    EXPECT_FALSE(Prefs::hasKey("NotifKey"));
    Prefs::setInt("NotifKey", 0);
    EXPECT_FALSE(SETTINGUTILS::GetSaved_Notificationtatus());
    SETTINGUTILS::Notification = true;
    SETTINGUTILS::saveNotifytKey();
    EXPECT_EQ(stored("NotifKey"), 1);
    // Reads _instance directly, not through Instance() as mutes() does.
    EXPECT_FALSE(BGSoundManager::_instance);  // neither touches the players
}

TEST(Settings, FlagsStartOffInEveryNewGame) {
    {
        Engine engine;
        SETTINGUTILS::GetSaved_MusicStatus();
        SETTINGUTILS::GetSaved_SoundStatus();
        SETTINGUTILS::GetSaved_HintStatus();
    }
    // The first Engine is gone by now, and the three flags its loads turned on must not carry
    // over.
    Engine engine;
    EXPECT_FALSE(SETTINGUTILS::music || SETTINGUTILS::sound || SETTINGUTILS::Hint ||
                 SETTINGUTILS::Notification);
    EXPECT_EQ(SETTINGUTILS::musicKEY, "mkey");
    EXPECT_EQ(SETTINGUTILS::HintKEY, "Hintkey");
}

}  // namespace
