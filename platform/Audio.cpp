/*
 * Plays one main voice and any number of one-shots through the engine's audio backend. The source
 * keeps the voice ids and its own settings, and each setter pushes the new values to the voices
 * still playing. Hiding or destroying the object stops them all.
 */
#include "platform/Audio.h"

#include <algorithm>

namespace {
AudioBackend& device() { return Engine::current().audio(); }
}  // namespace

// The voice, the paused flag and the one-shots are not copied: a copy starts silent and can't stop
// or change the original's sounds.
AudioSource::AudioSource(const AudioSource& o)
    : Behaviour<AudioSource>(o), clip(o.clip), playOnAwake(o.playOnAwake), volume_(o.volume_),
      pitch_(o.pitch_), loop_(o.loop_), mute_(o.mute_) {}

VoiceParams AudioSource::params(float scale) const {
    return VoiceParams{volume_ * scale, pitch_, loop_, mute_};
}

void AudioSource::refresh() {
    // Without an engine there is no device; the stored setting is used at the next play.
    if (!Engine::running()) return;
    if (voice_) device().update(voice_, params());
    std::erase_if(shots_, [](const Shot& s) { return !device().playing(s.id); });
    // Each shot keeps its own scale: volume 0.5 with scale 0.5 plays at 0.25.
    for (auto& s : shots_) device().update(s.id, VoiceParams{volume_ * s.scale, pitch_, false, mute_});
}

void AudioSource::setVolume(float v) {
    volume_ = v;
    refresh();
}
void AudioSource::setPitch(float p) {
    pitch_ = p;
    refresh();
}
void AudioSource::setLoop(bool l) {
    loop_ = l;
    refresh();
}
void AudioSource::setMute(bool m) {
    mute_ = m;
    refresh();
}

void AudioSource::play() {
    // A paused voice resumes where it was, even if the clip has been changed since.
    if (voice_ && paused_) {
        paused_ = false;
        device().resume(voice_);
        return;
    }
    if (voice_) device().stop(voice_);
    voice_ = 0;
    paused_ = false;
    if (!clip) return;
    voice_ = device().start(clip, params());
}

void AudioSource::playOneShot(const AudioClipPtr& c, float volumeScale) {
    if (!c) return;
    std::erase_if(shots_, [](const Shot& s) { return !device().playing(s.id); });
    VoiceId id = device().start(c, VoiceParams{volume_ * volumeScale, pitch_, false, mute_});
    shots_.push_back({id, volumeScale});
}

void AudioSource::pause() {
    // An ended voice must not be marked paused, or the next play would resume it instead of
    // starting the clip.
    if (voice_ && device().playing(voice_)) {
        device().pause(voice_);
        paused_ = true;
    }
}

void AudioSource::unPause() {
    if (voice_ && paused_) {
        paused_ = false;
        device().resume(voice_);
    }
}

void AudioSource::stop() {
    if (voice_) device().stop(voice_);
    voice_ = 0;
    paused_ = false;
    for (auto& s : shots_) device().stop(s.id);
    shots_.clear();
}

bool AudioSource::isPlaying() const {
    return voice_ && !paused_ && device().playing(voice_);
}

void AudioSource::onShown() {
    if (playOnAwake && clip) play();
}
void AudioSource::onHidden() { stop(); }
void AudioSource::onDestroyed() { stop(); }
