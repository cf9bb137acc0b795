/*
 * Runs the main menu from its first frame to the loading of the game scene. The first frame
 * applies the saved settings, draws the switches and starts the background music; when the cover's
 * fade completes, its callback brings the buttons in. The click handlers play a sound and then
 * start the game, share the best throw or show the records. The two switches flip static flags in
 * SETTINGUTILS, which showSettings reads back, so the icons and words follow those flags and no
 * copy is kept here.
 */
#include "menu/menuPageHandler.h"

#include "audio/AudioClipManager.h"
#include "audio/BGSoundManager.h"
#include "menu/SceneNames.h"
#include "platform/Engine.h"
#include "platform/Format.h"
#include "platform/Log.h"
#include "platform/Store.h"
#include "platform/Tween.h"
#include "spinner/SpinnerSlot.h"
#include "store/SETTINGUTILS.h"
#include "store/StoreManager.h"

namespace {
void play(MenuSounds id) {
    // A menu without a catalogue stays silent.
    if (AudioClipManager* sounds = AudioClipManager::Instance()) sounds->Play(id);
}
}  // namespace

void menuPageHandler::onFirstFrame() {
    // Has to come before showSettings, which draws whatever the flags hold at that moment.
    SETTINGUTILS::applySavedOnce();
    showSettings();
    // Without a cover there is no fade to complete, so StartAnim is not reached from here and the
    // buttons get no entrance.
    if (topBlackImg)
        tween::fadeTo(*topBlackImg, {.alpha = 0, .time = 0.3f, .ease = Ease::OutExpo,
                                     .onComplete = call(this, &menuPageHandler::disableTopBlackImg)});
    play(MenuSounds::BG);
}

void menuPageHandler::disableTopBlackImg() { StartAnim(); }  // the cover stays, transparent

void menuPageHandler::StartAnim() {
    // All four buttons or none: one unset reference skips the whole entrance, including the scale
    // set on guest.
    if (!guest || !fb || !rate || !twitter) return;
    guest->transform().setLocalScale({1, 1, 1});
    tween::scaleFrom(*guest, {.x = 0, .y = 0, .time = 0.6f, .ease = Ease::Spring, .space = Space::Local});
    // The delays stagger the three buttons: the last starts at 0.5 s and runs 0.5 s, ending 1 s
    // after the cover's 0.3 s fade.
    tween::moveFrom(*fb, {.y = -700, .time = 0.5f, .delay = 0.3f, .ease = Ease::Spring,
                          .space = Space::Local});
    tween::moveFrom(*rate, {.y = -700, .time = 0.5f, .delay = 0.4f, .ease = Ease::Spring,
                            .space = Space::Local});
    tween::moveFrom(*twitter, {.y = -700, .time = 0.5f, .delay = 0.5f, .ease = Ease::Spring,
                               .space = Space::Local});
}

void menuPageHandler::guestClick() {
    Log::info("GuestClick");
    play(MenuSounds::Button);
    BGSoundManager::Instance()->StopPlaying();
    SceneManager::loadSceneAsync(SceneNames::GAMEPLAY);
}

void menuPageHandler::FShareClick() {
    play(MenuSounds::RestBtn);
    // With no stored record this is 0, and the shared text reads "0 spins!"; only exactly 1 gives
    // the singular.
    int best = Prefs::getInt(StoreManager::Best_Spins, 0);
    shareThrow(shareCard, SpinnerSlot::storedSelection(), best, best,
               "My best throw in Twirl: " + toText(best) + (best == 1 ? " spin!" : " spins!"));
}
void menuPageHandler::RateClick() { play(MenuSounds::RestBtn); }
// The top button shows the player's records.
void menuPageHandler::TwitterClick() {
    play(MenuSounds::RestBtn);
    showShortNotice("YOUR RECORDS",
                 "Best throw: " + toText(Prefs::getInt(StoreManager::Best_Spins, 0)) +
                     " spins. All throws: " + toText(Prefs::getInt(StoreManager::Total_Spins, 0)) +
                     " spins.",
                 shareCard.notice, 3);
}
void menuPageHandler::fconnectClick() {}

void menuPageHandler::musicToggleClick() {
    SETTINGUTILS::music = !SETTINGUTILS::music;
    SETTINGUTILS::saveMusicKey();
    // Redraws after the flip, since showSettings takes its state from the flag.
    showSettings();
    play(MenuSounds::RestBtn);
}

void menuPageHandler::soundToggleClick() {
    SETTINGUTILS::sound = !SETTINGUTILS::sound;
    SETTINGUTILS::saveSoundKey();
    showSettings();
    play(MenuSounds::RestBtn);
}

// Each icon and label is optional and skipped when unset. Off keeps the white tint but drops alpha
// to 0.45, so the icon is dimmed as well as swapped.
void menuPageHandler::showSettings() {
    const Color on{1, 1, 1, 1}, off{1, 1, 1, 0.45f};
    if (musicIcon) {
        musicIcon->setSprite(SETTINGUTILS::music ? musicOnTexture : musicOffTexture);
        musicIcon->setColor(SETTINGUTILS::music ? on : off);
    }
    if (soundIcon) {
        soundIcon->setSprite(SETTINGUTILS::sound ? soundOnTexture : soundOffTexture);
        soundIcon->setColor(SETTINGUTILS::sound ? on : off);
    }
    if (musicStateTxt) musicStateTxt->setText(SETTINGUTILS::music ? "MUSIC ON" : "MUSIC OFF");
    if (soundStateTxt) soundStateTxt->setText(SETTINGUTILS::sound ? "SOUND ON" : "SOUND OFF");
}
