#pragma once
// The music player: one looping clip on its own audio source; survives scene loads.
#include "platform/Audio.h"
#include "platform/AudioClip.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"

class BGSoundManager : public Behaviour<BGSoundManager> {
public:
    // The live player, or a new one on an object of its own.
    static BGSoundManager* Instance();

    void PlayAudioClip(const AudioClipPtr& clip);
    void StopPlaying();
    void SetVolume(float percent);
    bool IsMute() const;
    void IsMute(bool mute);
    void ResumeSound();
    void PauseSound();

    AudioSource* source() const { return source_.get(); }

    void onLoad() override;
    void onDestroyed() override;

    static inline Ref<BGSoundManager> _instance;

private:
    Ref<AudioSource> source_;
};
