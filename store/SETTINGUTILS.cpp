/*
 * Moves the on/off settings between Prefs and the static flags, and passes music and sound on to
 * the three players as mutes. applySavedOnce() loads both audio settings on its first call and
 * does nothing more until reset(). A save writes the flag as it stands, and the flags start out
 * false, so a setting has to be loaded or set before it is saved.
 */
#include "store/SETTINGUTILS.h"

#include "audio/BGSoundManager.h"
#include "audio/LoopSoundManager.h"
#include "audio/SoundManager.h"
#include "platform/Engine.h"
#include "platform/Store.h"

static StaticReset resetSettings([] { SETTINGUTILS::reset(); });

void SETTINGUTILS::reset() {
    music = false;
    sound = false;
    Hint = false;
    Notification = false;
    musicKEY = "mkey";
    soundKEY = "skey";
    NotifKey = "NotifKey";
    HintKEY = "Hintkey";
    savedApplied = false;
}

void SETTINGUTILS::applySavedOnce() {
    if (savedApplied) return;
    savedApplied = true;
    // While sound is still false from reset(), this first call also mutes the loop and effect
    // players; the next call sets them from the stored value.
    GetSaved_MusicStatus();
    GetSaved_SoundStatus();
}

void SETTINGUTILS::GetSaved_MusicStatus() {
    if (Prefs::hasKey(musicKEY)) {
        music = Prefs::getInt(musicKEY) == 1;
    } else {
        // With nothing stored yet the music is on, and that default is written at once.
        music = true;
        saveMusicKey();
    }
    SetSoundStatus();
}

void SETTINGUTILS::GetSaved_SoundStatus() {
    if (Prefs::hasKey(soundKEY)) {
        sound = Prefs::getInt(soundKEY) == 1;
    } else {
        sound = true;
        saveSoundKey();
    }
    SetSoundStatus();
}

void SETTINGUTILS::saveMusicKey() {
    Prefs::setInt(musicKEY, music ? 1 : 0);
    SetSoundStatus();
}

void SETTINGUTILS::saveSoundKey() {
    Prefs::setInt(soundKEY, sound ? 1 : 0);
    SetSoundStatus();
}

void SETTINGUTILS::SetSoundStatus() {
    // Without a running engine the players are left alone; flags and stored values still change.
    if (!Engine::running()) return;
    BGSoundManager::Instance()->IsMute(!music);
    LoopSoundManager::Instance()->IsMute(!sound);
    SoundManager::Instance()->IsMute(!sound);
}

void SETTINGUTILS::GetSaved_HintStatus() {
    // A missing key counts as on, but unlike the audio settings the default is not stored.
    Hint = !Prefs::hasKey(HintKEY) || Prefs::getInt(HintKEY) == 1;
}

bool SETTINGUTILS::GetSaved_Notificationtatus() {
    Notification = !Prefs::hasKey(NotifKey) || Prefs::getInt(NotifKey) == 1;
    return Notification;
}

void SETTINGUTILS::saveHintKey() { Prefs::setInt(HintKEY, Hint ? 1 : 0); }

void SETTINGUTILS::saveNotifytKey() { Prefs::setInt(NotifKey, Notification ? 1 : 0); }
