#pragma once
// The headless backend: no window, no device. Voices run on game time, so a clip "plays" for
// exactly its length (divided by its pitch), and links open nothing. (What the runner records is
// recorded by the decorators of platform/Recording.h around these.)
#include <unordered_map>

#include "platform/Backend.h"

class HeadlessAudio : public AudioBackend {
public:
    VoiceId start(const AudioClipPtr& clip, const VoiceParams& params) override;
    void update(VoiceId id, const VoiceParams& params) override;
    void stop(VoiceId id) override;
    void pause(VoiceId id) override;
    void resume(VoiceId id) override;
    bool playing(VoiceId id) override;
    void advance(float dt) override;
    std::size_t voiceCount() const { return voices_.size(); }

private:
    struct Voice {
        AudioClipPtr clip;
        VoiceParams params;
        double position = 0;  // seconds into the clip
        bool paused = false;
    };
    std::unordered_map<VoiceId, Voice> voices_;
    VoiceId next_ = 1;
};

class HeadlessLinks : public LinkOpener {
public:
    void open(const std::string&) override {}
};
