#pragma once
// The spinner's clicks: each tagged lobe entering this trigger area starts one click on the next
// of ten players; their pitch follows the spinner's speed every frame, and they are muted
// with the other sound effects.
#include <vector>

#include "platform/Audio.h"
#include "platform/AudioClip.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"

class soundTriggerCheck : public Behaviour<soundTriggerCheck> {
public:
    std::vector<AudioClipPtr> Sounds;  // clip index -> click clip (0..11 used)
    int srcIndex = 0;
    std::vector<Ref<AudioSource>> audioSrcList;
    int soundClicpIndex = 0;

    void onFirstFrame() override;
    void onFrame() override;
    void onTriggerEnter(GameObject& other) override;

    void setSoundClip(int selectedFidgetIndex);

    // The clip table (slot -> clip index) and the volume rule, for the players.
    static int clipIndexForSlot(int slot);
    static float volumeFor(int clipIndex, float pitch);

private:
    static bool effectsMuted();  // the SOUND switch, as the effect player holds it
};
