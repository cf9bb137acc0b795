#pragma once
// The effect player: each effect plays on an idle member of a pool that grows when all are busy.
// It survives scene loads and stops every member once a new scene has loaded.
#include <cstddef>
#include <functional>
#include <vector>

#include "audio/PlaySound.h"
#include "platform/AudioClip.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"

// A static event: subscribers are called in the order they subscribed.
template <class Arg>
class SoundEvent {
public:
    using Handler = std::function<void(Arg)>;
    void add(const void* who, Handler fn) { subs_.push_back({who, std::move(fn)}); }
    void remove(const void* who) {
        // Like removing a delegate: the last subscription of `who` goes.
        for (auto it = subs_.rbegin(); it != subs_.rend(); ++it)
            if (it->who == who) {
                subs_.erase(std::next(it).base());
                return;
            }
    }
    bool empty() const { return subs_.empty(); }
    std::size_t size() const { return subs_.size(); }
    void raise(Arg a) const {
        auto copy = subs_;  // a handler may unsubscribe
        for (auto& s : copy) s.fn(a);
    }
    void clear() { subs_.clear(); }

private:
    struct Sub {
        const void* who;
        Handler fn;
    };
    std::vector<Sub> subs_;
};

class SoundManager : public Behaviour<SoundManager> {
public:
    // The live player, or a new one on an object of its own.
    static SoundManager* Instance();

    std::vector<AudioClipPtr> Clips;
    Ref<GameObject> CustomAudioSourcePrefab;  // template for new members; must carry an AudioSource
    std::vector<Ref<PlaySound>> AudioSources;
    bool isMute = false;

    void PlayAudioClip(const AudioClipPtr& clip, float volume);
    void PlayAudioClip(int clipNo);
    void PlayAudioClip(GameObject* customAudioSourcePrefab, const AudioClipPtr& clip);
    void PlayAudioClip(GameObject* customAudioSourcePrefab, int clipNo);
    PlaySound* CreateAudioSource();
    void SetVolume(float percent);
    bool IsMute() const { return isMute; }
    void IsMute(bool mute);

    void onLoad() override;
    void onDestroyed() override;

    static inline Ref<SoundManager> _instance;
    static inline SoundEvent<float> SetVolumeEvent;
    static inline SoundEvent<bool> MuteEvent;
};
