#pragma once
// One member of the effect player's pool: plays one effect at a time on its own audio source.
#include "platform/Audio.h"
#include "platform/AudioClip.h"
#include "platform/GameObject.h"
#include "platform/Routine.h"

class PlaySound : public Behaviour<PlaySound> {
public:
    bool isPlayingClip = false;  // busy from the start of a play until the clip's length elapsed

    Routine PlayClip(AudioClipPtr clip, float volume);
    void StopPlaying();
    void HandleMuteEvent(bool isMute);
    void HandleSetVolumeEvent(float percent);

    AudioSource* source() const;

    void onShown() override;
    void onHidden() override;
    void onDestroyed() override;

private:
    void unsubscribe();
};
