#pragma once
// The audio source: one main clip plus overlapping one-shots, on the engine's audio backend.
#include <vector>

#include "platform/AudioClip.h"
#include "platform/Backend.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"

class AudioSource : public Behaviour<AudioSource> {
public:
    AudioSource() = default;
    AudioSource(const AudioSource& o);
    AudioSource& operator=(const AudioSource&) = delete;

    AudioClipPtr clip;
    bool playOnAwake = true;  // play the clip whenever the object is shown

    float volume() const { return volume_; }
    void setVolume(float v);
    float pitch() const { return pitch_; }
    void setPitch(float p);
    bool loop() const { return loop_; }
    void setLoop(bool l);
    bool mute() const { return mute_; }
    void setMute(bool m);

    void play();  // restarts the clip (a paused one resumes)
    void playOneShot(const AudioClipPtr& clip, float volumeScale = 1);
    void pause();
    void unPause();
    void stop();  // ends the clip and the one-shots
    bool isPlaying() const;  // the main clip is playing (not paused)

    void onShown() override;
    void onHidden() override;
    void onDestroyed() override;

private:
    VoiceParams params(float scale = 1) const;
    void refresh();
    float volume_ = 1, pitch_ = 1;
    bool loop_ = false, mute_ = false, paused_ = false;
    VoiceId voice_ = 0;
    struct Shot {
        VoiceId id;
        float scale;
    };
    mutable std::vector<Shot> shots_;
};

