#pragma once
// The scene's sound catalogue: id 0 goes to the music player, every other id to the effect player.
#include <vector>

#include "audio/SoundIds.h"
#include "platform/AudioClip.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"
#include "platform/Routine.h"

class AudioClipManager : public Behaviour<AudioClipManager> {
public:
    // Finds a live catalogue (never creates one): null in a scene without one.
    static AudioClipManager* Instance();

    // Slot i holds the clip of id i; a slot may be empty and the array shorter than the ids.
    std::vector<AudioClipPtr> Sounds;

    bool canPlay(int index) const;
    void Play(MenuSounds menuSound);
    void Play(InGameSounds soundIndex, float volume);
    void Play(int soundIndex);  // volume 1; for buttons bound in a scene
    Routine PlaywithDelay(int soundIndex);
    Routine BGvolumeChanger(float waitTime);

    void onDestroyed() override;

    static inline Ref<AudioClipManager> _instance;
};
