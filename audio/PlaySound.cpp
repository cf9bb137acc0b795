#include "audio/PlaySound.h"

#include "audio/SoundManager.h"

AudioSource* PlaySound::source() const { return gameObject().getComponent<AudioSource>(); }

Routine PlaySound::PlayClip(AudioClipPtr clip, float volume) {
    Ref<PlaySound> self(this);
    isPlayingClip = true;
    if (AudioSource* src = source()) {
        src->setVolume(volume);
        src->playOneShot(clip);  // the source's own clip stays as it is
    }
    co_await seconds(clip ? clip->length() : 0.0f);
    // Busy until the clip's length has passed, even if the source was stopped early.
    if (self) self->isPlayingClip = false;
}

void PlaySound::StopPlaying() {
    if (AudioSource* src = source()) src->stop();
}

void PlaySound::HandleMuteEvent(bool isMute) {
    if (AudioSource* src = source()) src->setMute(isMute);
}

void PlaySound::HandleSetVolumeEvent(float percent) {
    // Already a fraction: the manager scaled it.
    if (AudioSource* src = source()) src->setVolume(percent);
}

void PlaySound::onShown() {
    SoundManager::SetVolumeEvent.add(this, [this](float v) { HandleSetVolumeEvent(v); });
    SoundManager::MuteEvent.add(this, [this](bool m) { HandleMuteEvent(m); });
}

void PlaySound::unsubscribe() {
    SoundManager::SetVolumeEvent.remove(this);
    SoundManager::MuteEvent.remove(this);
}

void PlaySound::onHidden() { unsubscribe(); }
void PlaySound::onDestroyed() { unsubscribe(); }
