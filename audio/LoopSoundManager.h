#pragma once
// The loop player: one looped clip that can be paused and resumed. Made anew after a scene load.
#include "platform/Audio.h"
#include "platform/AudioClip.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"

class LoopSoundManager : public Behaviour<LoopSoundManager> {
public:
    // The live player, or a new one on an object of its own.
    static LoopSoundManager* Instance();

    bool isPauseCalled = false;

    void Playclip(const AudioClipPtr& clip);
    void Pause();
    void Resume();
    void Stop();
    void SetVolume(float percent);
    bool IsMute() const;
    void IsMute(bool mute);

    AudioSource* source() const { return source_.get(); }

    void onLoad() override;
    void onDestroyed() override;

    static inline Ref<LoopSoundManager> _instance;

private:
    Ref<AudioSource> source_;
};
