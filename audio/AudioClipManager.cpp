/*
 * Maps a sound id to a clip in `Sounds` and passes it to BGSoundManager for slot 0 or to
 * SoundManager for the rest. The `Play` overloads go through `canPlay` first, so an id with no
 * clip makes no sound, while PlaywithDelay checks the range itself after its wait.
 */
#include "audio/AudioClipManager.h"

#include "audio/BGSoundManager.h"
#include "audio/SoundManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"

static StaticReset resetAudioClipManager([] { AudioClipManager::_instance = nullptr; });

AudioClipManager* AudioClipManager::Instance() {
    if (!_instance && Engine::running())
        _instance = Engine::current().findComponent<AudioClipManager>();
    return _instance.get();
}

void AudioClipManager::onDestroyed() {
    if (_instance.get() == this) _instance = nullptr;
}

// The range test runs before the indexing: with three slots, 2 reaches the null test while -1 and
// 3 stop earlier.
bool AudioClipManager::canPlay(int index) const {
    return index >= 0 && index < int(Sounds.size()) && Sounds[std::size_t(index)] != nullptr;
}

void AudioClipManager::Play(MenuSounds menuSound) {
    int id = int(menuSound);
    if (id == 0) {
        Log::info("play menu bg 11111");
        if (canPlay(0)) {
            Log::info("play menu bg 22222=" + Sounds[0]->name);
            BGSoundManager::Instance()->PlayAudioClip(Sounds[0]);
        }
        return;
    }
    if (canPlay(id)) SoundManager::Instance()->PlayAudioClip(Sounds[std::size_t(id)], 1);
}

void AudioClipManager::Play(InGameSounds soundIndex, float volume) {
    int id = int(soundIndex);
    if (!canPlay(id)) return;
    if (id == 0)
        BGSoundManager::Instance()->PlayAudioClip(Sounds[0]);  // music ignores the volume
    else
        SoundManager::Instance()->PlayAudioClip(Sounds[std::size_t(id)], volume);
}

// The number is not checked here; the called overload rejects one outside the catalogue.
void AudioClipManager::Play(int soundIndex) { Play(InGameSounds(soundIndex), 1); }

Routine AudioClipManager::PlaywithDelay(int soundIndex) {
    // Taken before the wait, because the component may be destroyed while the routine is
    // suspended.
    Ref<AudioClipManager> self(this);
    co_await seconds(0);
    if (!self) co_return;
    // Its callers pass a slot of the catalogue; one past the end would read out of bounds.
    if (soundIndex < 0 || soundIndex >= int(self->Sounds.size())) {
        Log::warning("PlaywithDelay: no sound slot " + std::to_string(soundIndex));
        co_return;
    }
    // Slot 0 also goes to the effect player here, and an empty slot is dropped there.
    SoundManager::Instance()->PlayAudioClip(self->Sounds[std::size_t(soundIndex)], 0.5f);
}

Routine AudioClipManager::BGvolumeChanger(float waitTime) {
    co_await seconds(waitTime);
    BGSoundManager::Instance()->SetVolume(100);
}
