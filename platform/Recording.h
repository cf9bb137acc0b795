#pragma once
// Recorders for the scripted runner and the tests: decorators around the engine's sound backend
// and link opener (the log's recorder is LogRecorder, platform/Log.h). The runner installs them
// for its `sounds`, `links` and `log` queries; the game itself records nothing.
#include <memory>
#include <string>
#include <vector>

#include "platform/Backend.h"

class Engine;

struct SoundStart {
    std::string clip;
    float volume;
    float pitch;
    bool muted = false;  // started on a muted source: nothing is heard
};

// Passes every call on to the backend it wraps and records each sound started.
class RecordingAudio : public AudioBackend {
public:
    explicit RecordingAudio(std::unique_ptr<AudioBackend> inner);
    VoiceId start(const AudioClipPtr& clip, const VoiceParams& params) override;
    void update(VoiceId id, const VoiceParams& params) override { inner_->update(id, params); }
    void stop(VoiceId id) override { inner_->stop(id); }
    void pause(VoiceId id) override { inner_->pause(id); }
    void resume(VoiceId id) override { inner_->resume(id); }
    bool playing(VoiceId id) override { return inner_->playing(id); }
    void advance(float dt) override { inner_->advance(dt); }
    void setMasterGain(float gain) override { inner_->setMasterGain(gain); }

    // The sounds started since the last take.
    std::vector<SoundStart> take();

private:
    std::unique_ptr<AudioBackend> inner_;
    std::vector<SoundStart> starts_;
};

// Passes every link on to the opener it wraps (if any) and records it.
class RecordingLinks : public LinkOpener {
public:
    explicit RecordingLinks(std::unique_ptr<LinkOpener> inner);
    void open(const std::string& url) override;
    // The links opened since the last take.
    std::vector<std::string> take();

private:
    std::unique_ptr<LinkOpener> inner_;
    std::vector<std::string> urls_;
};

// Wrap the engine's current backend; the recorder lives as long as the engine (or until its
// backend is replaced).
RecordingAudio& recordSounds(Engine& engine);
RecordingLinks& recordLinks(Engine& engine);
