#pragma once
// The player's on/off settings: music, sound effects, hints and notifications. Stored as 1 / 0;
// music and sound are applied by muting the players.
#include <string>

class SETTINGUTILS {
public:
    static inline bool music = false;
    static inline bool sound = false;  // covers the loop player and the effect player
    static inline bool Notification = false;
    static inline bool Hint = false;
    static inline std::string musicKEY = "mkey";
    static inline std::string soundKEY = "skey";
    static inline std::string NotifKey = "NotifKey";
    static inline std::string HintKEY = "Hintkey";

    static void GetSaved_MusicStatus();
    static void GetSaved_SoundStatus();
    static void saveMusicKey();
    static void saveSoundKey();
    static void SetSoundStatus();
    static void GetSaved_HintStatus();
    static bool GetSaved_Notificationtatus();
    static void saveHintKey();
    static void saveNotifytKey();

    // The class set-up: every flag and key as at the start of a run.
    static void reset();

    // Loads the saved music and sound settings and applies them to the players, once a run: on
    // the first frame of whichever scene the game starts in.
    static void applySavedOnce();
    static inline bool savedApplied = false;
};
