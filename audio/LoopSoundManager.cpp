/*
 * Drives one looping AudioSource, with `isPauseCalled` deciding what the next Playclip does:
 * continue the paused clip or start the given one. Pause sets the flag; Resume, Stop and Playclip
 * clear it.
 */
#include "audio/LoopSoundManager.h"

#include "platform/Engine.h"

static StaticReset resetLoopSoundManager([] { LoopSoundManager::_instance = nullptr; });

LoopSoundManager* LoopSoundManager::Instance() {
    if (!Engine::running()) return nullptr;
    if (!_instance) _instance = Engine::current().findComponent<LoopSoundManager>();
    if (!_instance)
        _instance = &GameObject::create("LoopSoundManager")->addComponent<LoopSoundManager>();
    return _instance.get();
}

void LoopSoundManager::onLoad() {
    AudioSource* src = gameObject().getComponent<AudioSource>();
    if (!src) src = &gameObject().addComponent<AudioSource>();
    source_ = src;
    source_->setLoop(true);
}

void LoopSoundManager::onDestroyed() {
    if (_instance.get() == this) _instance = nullptr;
}

void LoopSoundManager::Playclip(const AudioClipPtr& clip) {
    if (!source_) return;
    // Example: after Pause during clip A, Playclip(B) continues A; a second Playclip(B) finds the
    // flag cleared and starts B.
    if (isPauseCalled && source_->clip) {
        // Resuming: the paused clip continues and the argument is not used.
        isPauseCalled = false;
        source_->play();
        return;
    }
    isPauseCalled = false;
    if (source_->isPlaying()) source_->stop();
    // A null clip outside a resume therefore acts as a stop: the sound has ended and the source
    // keeps its old clip.
    if (!clip) return;
    // A clip left paused by Stop() is ended too, so the new clip starts instead of the old resuming.
    source_->stop();
    source_->clip = clip;
    source_->play();
}

void LoopSoundManager::Pause() {
    // Leaving early on a silent source keeps the flag unset, so the next Playclip starts its own
    // clip.
    if (!source_ || !source_->isPlaying()) return;
    isPauseCalled = true;
    source_->pause();
}

void LoopSoundManager::Resume() {
    isPauseCalled = false;
    if (source_ && !source_->isPlaying()) source_->play();
}

void LoopSoundManager::Stop() {
    // Cleared even when nothing is playing, so a stopped pause is not resumed by Playclip.
    isPauseCalled = false;
    if (source_ && source_->isPlaying()) source_->stop();
}

void LoopSoundManager::SetVolume(float percent) {
    if (source_) source_->setVolume(percent / 100.0f);
}

bool LoopSoundManager::IsMute() const { return source_ && source_->mute(); }

void LoopSoundManager::IsMute(bool mute) {
    if (source_) source_->setMute(mute);
}
