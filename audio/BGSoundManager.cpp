/*
 * Plays the music through one AudioSource that onLoad finds or adds on the player's own object.
 * The other methods act on `source_` and do nothing while it is null, so onLoad has to run before
 * they have an effect.
 */
#include "audio/BGSoundManager.h"

#include "platform/Engine.h"

static StaticReset resetBGSoundManager([] { BGSoundManager::_instance = nullptr; });

BGSoundManager* BGSoundManager::Instance() {
    if (!Engine::running()) return nullptr;
    if (!_instance) _instance = Engine::current().findComponent<BGSoundManager>();
    if (!_instance) _instance = &GameObject::create("BGSoundManager")->addComponent<BGSoundManager>();
    return _instance.get();
}

void BGSoundManager::onLoad() {
    AudioSource* src = gameObject().getComponent<AudioSource>();
    if (!src) src = &gameObject().addComponent<AudioSource>();
    source_ = src;
    // Starting level: 75 percent becomes 0.75 on the source.
    SetVolume(75);
    GameObject::keepAcrossScenes(&gameObject());
}

void BGSoundManager::onDestroyed() {
    // The test keeps a different, already cached player from being forgotten when this one goes.
    if (_instance.get() == this) _instance = nullptr;
}

void BGSoundManager::PlayAudioClip(const AudioClipPtr& clip) {
    if (!source_) return;
    // Stopping also ends a paused clip, so the new clip starts instead of the old one resuming.
    source_->stop();
    source_->clip = clip;
    source_->setLoop(true);
    source_->play();
}

void BGSoundManager::StopPlaying() {
    if (source_ && source_->isPlaying()) source_->stop();
}

void BGSoundManager::SetVolume(float percent) {
    if (source_) source_->setVolume(percent * 0.01f);
}

bool BGSoundManager::IsMute() const { return source_ && source_->mute(); }

void BGSoundManager::IsMute(bool mute) {
    if (source_) source_->setMute(mute);
}

void BGSoundManager::ResumeSound() {
    // Plays whatever clip the source holds, continuing one held by PauseSound.
    if (source_) source_->play();
}

void BGSoundManager::PauseSound() {
    if (source_) source_->pause();
}
