/*
 * Answers each lobe that enters the trigger with a click, played on a ring of ten audio sources
 * built on the first frame. The trigger step looks up the clip of the spinner now selected, starts
 * it on the source at srcIndex and moves the index on, so quick clicks can overlap. The frame step
 * then gives the sources the pitch held by spinCheck and a volume worked out from that pitch and
 * the last chosen clip. Both steps do nothing while there is no spinCheck instance.
 */
#include "spinner/soundTriggerCheck.h"

#include <algorithm>
#include <array>

#include "audio/SoundManager.h"
#include "spinner/SpinnerSlot.h"
#include "spinner/spinCheck.h"

namespace {
// Spinner slot -> click clip index; a value that names no slot gets clip 11.
constexpr std::array<int, SpinnerSlot::kCount> kClipOfSlot = {10, 0, 10, 5, 9, 7, 1, 6, 0, 4,  //
                                             8,  7, 3,  1, 2, 3, 7, 11, 4, 6, //
                                             5,  2, 1,  9, 8, 11, 0, 2, 3, 4};
constexpr int kPoolSize = 10;
}  // namespace

int soundTriggerCheck::clipIndexForSlot(int slot) {
    return SpinnerSlot::valid(slot) ? kClipOfSlot[std::size_t(slot)] : 11;
}

// The volume holds at vmax until the pitch comes near k, then falls in a straight line: clip 0
// keeps 0.4 up to pitch 2.7 and has 0.1 left at pitch 3.
float soundTriggerCheck::volumeFor(int clipIndex, float p) {
    float k = 0, vmax = 0;
    if (clipIndex == 0) {
        k = 3.1f, vmax = 0.4f;
    } else if (clipIndex == 1) {
        k = 3.05f, vmax = 0.25f;
    } else if (clipIndex >= 2 && clipIndex <= 4) {
        k = 3.3f, vmax = 0.2f;
    } else if ((clipIndex >= 5 && clipIndex <= 13) || clipIndex == 15) {
        k = 3.2f, vmax = 0.2f;
    } else if (clipIndex == 14) {
        k = 3.02f, vmax = 0.2f;
    } else {
        return 0;  // above 15 (and anything the table cannot give)
    }
    return std::clamp(k - p, 0.0f, vmax);
}

void soundTriggerCheck::onFirstFrame() {
    srcIndex = 0;
    for (int i = 0; i < kPoolSize; ++i) {
        auto& src = gameObject().addComponent<AudioSource>();
        src.setMute(effectsMuted());
        audioSrcList.push_back(Ref<AudioSource>(&src));
    }
}

void soundTriggerCheck::setSoundClip(int selectedFidgetIndex) {
    soundClicpIndex = clipIndexForSlot(selectedFidgetIndex);
}

void soundTriggerCheck::onTriggerEnter(GameObject& other) {
    if (other.tag() != "spinner") return;
    if (!spinCheck::Instance) return;
    setSoundClip(spinCheck::Instance->selectedSpinner);
    if (srcIndex < 0 || srcIndex >= int(audioSrcList.size())) return;  // before the pool exists
    AudioSource* src = audioSrcList[std::size_t(srcIndex)].get();
    if (src) {
        src->playOnAwake = true;
        src->clip = soundClicpIndex < int(Sounds.size()) ? Sounds[std::size_t(soundClicpIndex)]
                                                         : nullptr;
        // A starting level only: the next onFrame replaces it with the one volumeFor gives.
        src->setVolume(0.5f);
        if (src->clip) src->play();  // restarts a click that is still sounding
    }
    // After the tenth source the ring starts over: at index 9, 9 + 1 > 9 gives 0.
    srcIndex = srcIndex + 1 > kPoolSize - 1 ? 0 : srcIndex + 1;
}

void soundTriggerCheck::onFrame() {
    if (!spinCheck::Instance) return;
    float p = spinCheck::Instance->pitch;
    float v = volumeFor(soundClicpIndex, p);
    // The clicks are sound effects: they follow the SOUND switch like the effect player.
    bool muted = effectsMuted();
    for (auto& s : audioSrcList)
        if (AudioSource* src = s.get()) {
            src->setPitch(p);
            src->setVolume(v);
            if (src->mute() != muted) src->setMute(muted);
        }
}

bool soundTriggerCheck::effectsMuted() {
    SoundManager* effects = SoundManager::Instance();
    return effects && effects->IsMute();
}
