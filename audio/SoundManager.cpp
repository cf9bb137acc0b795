/*
 * Plays effects on a growing pool of PlaySound members, each on a child object with its own
 * AudioSource. PlayAudioClip takes the first idle member or has CreateAudioSource add one, then
 * runs its PlayClip as a routine. Volume and mute changes reach the members through two static
 * events.
 */
#include "audio/SoundManager.h"

#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/Format.h"
#include "platform/Log.h"

static StaticReset resetSoundManager([] {
    SoundManager::_instance = nullptr;
    // The events are static and their subscriptions hold raw pointers to members, so they are
    // emptied together with the instance.
    SoundManager::SetVolumeEvent.clear();
    SoundManager::MuteEvent.clear();
});

SoundManager* SoundManager::Instance() {
    if (!Engine::running()) return nullptr;
    if (!_instance) _instance = Engine::current().findComponent<SoundManager>();
    if (!_instance) _instance = &GameObject::create("SoundManager")->addComponent<SoundManager>();
    return _instance.get();
}

void SoundManager::onLoad() {
    GameObject::keepAcrossScenes(&gameObject());
    AudioSources.clear();
    // An effect started before a load (a button's sound) ends once the next scene is there.
    Engine::current().onSceneLoaded(*this, [this](const std::string&) {
        for (auto& member : AudioSources)
            if (member) member->StopPlaying();
    });
}

void SoundManager::onDestroyed() {
    if (_instance.get() == this) _instance = nullptr;
}

void SoundManager::PlayAudioClip(const AudioClipPtr& clip, float volume) {
    if (!clip) return;
    PlaySound* member = nullptr;
    // Idle is judged by `isPlayingClip`, not by the source, so a member stopped early is passed
    // over until its clip's length has elapsed. References that have gone null are skipped.
    for (auto& m : AudioSources)
        if (m && !m->isPlayingClip) {
            member = m.get();
            break;
        }
    if (!member) {
        Log::info("Creating new AudioSource");
        member = CreateAudioSource();
    }
    // Owned by the manager, so the wait outlives nothing but the manager itself.
    startRoutine(member->PlayClip(clip, volume));
}

void SoundManager::PlayAudioClip(int clipNo) {
    if (clipNo < 0 || clipNo >= int(Clips.size())) {
        Log::warning("SoundManager: no clip " + toText(clipNo));
        return;
    }
    PlayAudioClip(Clips[std::size_t(clipNo)], 1);
}

void SoundManager::PlayAudioClip(GameObject* customAudioSourcePrefab, const AudioClipPtr& clip) {
    // The template matters just when the pool has to grow; an idle member plays the clip without
    // it. It stays set for later calls, and null brings back plain objects.
    CustomAudioSourcePrefab = customAudioSourcePrefab;
    PlayAudioClip(clip, 1);
}

void SoundManager::PlayAudioClip(GameObject* customAudioSourcePrefab, int clipNo) {
    CustomAudioSourcePrefab = customAudioSourcePrefab;
    PlayAudioClip(clipNo);
}

PlaySound* SoundManager::CreateAudioSource() {
    GameObject* object = nullptr;
    AudioSource* src = nullptr;
    if (CustomAudioSourcePrefab) {
        object = GameObject::instantiate(*CustomAudioSourcePrefab, &gameObject());
        object->show();  // a template kept hidden in a scene still gives a playing member
        src = object->getComponent<AudioSource>();
        if (!src) src = &object->addComponent<AudioSource>();  // a template without one
    } else {
        object = GameObject::create("GameObject", &gameObject());
        src = &object->addComponent<AudioSource>();
    }
    PlaySound& member = object->addComponent<PlaySound>();
    // The mute event reports changes alone, so a new member has to copy the current state here.
    src->setMute(isMute);
    src->setVolume(1);
    AudioSources.push_back(Ref<PlaySound>(&member));
    // Named after the push, so numbering starts at AudioSource1.
    object->setName("AudioSource" + toText(int(AudioSources.size())));
    return &member;
}

void SoundManager::SetVolume(float percent) {
    // Handlers receive a fraction: 50 arrives as 0.5. The level is not stored, and a member's next
    // PlayClip sets its own volume over it.
    if (!SetVolumeEvent.empty()) SetVolumeEvent.raise(percent * 0.01f);
}

void SoundManager::IsMute(bool mute) {
    // Stored as well as raised, so members created later start with the same mute state.
    isMute = mute;
    if (!MuteEvent.empty()) MuteEvent.raise(mute);
}
