// Voices on OpenAL Soft: one AL source per playing voice, one AL buffer per clip.
#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/Log.h"
#include "platform/backend/sdl/SdlPlatform.h"
#include "platform/backend/sdl/StderrCapture.h"

namespace {

// Once this many sources exist and none is idle, a new sound takes the source of an older one.
constexpr std::size_t kMaxSources = 64;

class OpenAlAudio final : public AudioBackend {
  public:
    OpenAlAudio(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {
        // Sounds are not placed in space: every source sits on the listener at full gain.
        alDistanceModel(AL_NONE);
    }

    ~OpenAlAudio() override {
        // Gathers the voices' sources with the idle ones so that one pass covers them all.
        for (auto& [id, voice] : voices_) idle_.push_back(voice.source);
        voices_.clear();
        for (ALuint source : idle_) {
            alSourceStop(source);
            // OpenAL refuses to delete a buffer still attached to a source, so sources are emptied
            // and deleted before the buffers.
            alSourcei(source, AL_BUFFER, 0);
        }
        if (!idle_.empty()) alDeleteSources(ALsizei(idle_.size()), idle_.data());
        for (auto& [id, buffer] : buffers_) alDeleteBuffers(1, &buffer.name);
        // The context must not be current when it is destroyed, and the device can close only
        // after its contexts are gone.
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        alcCloseDevice(device_);
    }

    VoiceId start(const AudioClipPtr& clip, const VoiceParams& params) override {
        const VoiceId id = nextId_++;
        reapFinished();
        if (!clip || clip->samples.empty() || clip->sampleRate <= 0) return id;  // never plays
        const ALuint buffer = bufferFor(clip);
        if (!buffer) return id;
        const ALuint source = takeSource();
        if (!source) return id;
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source, AL_POSITION, 0, 0, 0);
        alSourcei(source, AL_BUFFER, ALint(buffer));
        apply(source, params);
        alSourcePlay(source);
        if (alGetError() != AL_NO_ERROR) {
            release(source);
            return id;
        }
        voices_[id] = {source, order_++, clip, params};
        return id;
    }

    void update(VoiceId id, const VoiceParams& params) override {
        auto it = voices_.find(id);
        // The same values again change nothing (the browser's OpenAL does work for each).
        if (it == voices_.end() || it->second.applied == params) return;
        apply(it->second.source, params, &it->second.applied);
        it->second.applied = params;
    }

    void stop(VoiceId id) override {
        auto it = voices_.find(id);
        if (it == voices_.end()) return;
        release(it->second.source);
        voices_.erase(it);
    }

    void pause(VoiceId id) override {
        auto it = voices_.find(id);
        if (it != voices_.end() && state(it->second.source) == AL_PLAYING)
            alSourcePause(it->second.source);
    }

    void resume(VoiceId id) override {
        auto it = voices_.find(id);
        // The state test matters: alSourcePlay on a source already playing would start it again
        // from the beginning.
        if (it != voices_.end() && state(it->second.source) == AL_PAUSED)
            alSourcePlay(it->second.source);
    }

    void setMasterGain(float gain) override {
        gain = std::clamp(std::isfinite(gain) ? gain : 1.0f, 0.0f, 1.0f);
        if (gain == masterGain_) return;  // set every frame, changed seldom
        alListenerf(AL_GAIN, gain);
        masterGain_ = gain;
    }

    // A paused voice has not ended, so it still counts.
    bool playing(VoiceId id) override {
        auto it = voices_.find(id);
        if (it == voices_.end()) return false;
        if (state(it->second.source) != AL_STOPPED) return true;
        // Asking also tidies up: an ended voice is dropped here and its source becomes free for
        // the next start.
        release(it->second.source);
        voices_.erase(it);
        return false;
    }

  private:
    struct Buffer {
        ALuint name = 0;
        // Weak, so the cache does not keep a clip alive; its expiry is what lets dropDeadBuffers
        // delete the buffer.
        std::weak_ptr<const AudioClip> clip;
    };
    struct Voice {
        ALuint source = 0;
        std::uint64_t order = 0;  // start order, for stealing the oldest
        AudioClipPtr clip;        // keeps the buffer's clip (and so the buffer) alive
        VoiceParams applied;      // what the source was last given
    };

    static ALint state(ALuint source) {
        // If the query fails this value stands, and the voice is treated as ended.
        ALint s = AL_STOPPED;
        alGetSourcei(source, AL_SOURCE_STATE, &s);
        return s;
    }

    // What a voice's values are for OpenAL.
    struct SourceValues {
        float gain, pitch;
        bool loop;
    };
    static SourceValues valuesFor(const VoiceParams& params) {
        const float volume =
            std::isfinite(params.volume) ? std::clamp(params.volume, 0.0f, 1.0f) : 1;
        // OpenAL takes only a pitch above 0 and would keep the old one for 0; a sound at pitch 0
        // stands still, so it is silent (the clicks of a spinner at rest).
        const float pitch = std::isfinite(params.pitch) ? params.pitch : 1;
        const bool still = pitch <= 0;
        return {params.mute || still ? 0.0f : volume, still ? 0.01f : pitch, params.loop};
    }

    // Sets the source's values; with `before`, only those that differ from it (a spinner's clicks
    // change their pitch every frame, and the browser's OpenAL does work for every value set).
    static void apply(ALuint source, const VoiceParams& params,
                      const VoiceParams* before = nullptr) {
        const SourceValues now = valuesFor(params);
        const SourceValues was = before ? valuesFor(*before) : SourceValues{};
        if (!before || now.gain != was.gain) alSourcef(source, AL_GAIN, now.gain);
        if (!before || now.pitch != was.pitch) alSourcef(source, AL_PITCH, now.pitch);
        if (!before || now.loop != was.loop)
            alSourcei(source, AL_LOOPING, now.loop ? AL_TRUE : AL_FALSE);
    }

    ALuint bufferFor(const AudioClipPtr& clip) {
        auto it = buffers_.find(clip->id.value());
        if (it != buffers_.end()) return it->second.name;
        // The sweep runs only when a new buffer is about to be made, not when a cached one is
        // found.
        dropDeadBuffers();
        ALuint name = 0;
        // Clears any older error, so the test below speaks for alGenBuffers alone.
        alGetError();
        alGenBuffers(1, &name);
        if (alGetError() != AL_NO_ERROR) return 0;
        // The samples are taken as one 16-bit channel, and the size is in bytes: 1000 samples make
        // 2000.
        alBufferData(name, AL_FORMAT_MONO16, clip->samples.data(),
                     ALsizei(clip->samples.size() * sizeof(std::int16_t)), clip->sampleRate);
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &name);
            // Only the warning is held back; the failed buffer is not cached, so a later start
            // tries again.
            if (refused_.insert(clip->id.value()).second)  // said once, not at every click
                Log::warning("cannot play sound \"" + clip->name +
                             "\": OpenAL refuses its samples");
            return 0;
        }
        buffers_[clip->id.value()] = {name, clip};
        return name;
    }

    bool bufferInUse(ALuint name) const {
        for (const auto& [id, voice] : voices_) {
            ALint b = 0;
            alGetSourcei(voice.source, AL_BUFFER, &b);
            if (ALuint(b) == name) return true;
        }
        return false;
    }

    // Clips that no longer exist and no voice plays.
    void dropDeadBuffers() {
        for (auto it = buffers_.begin(); it != buffers_.end();) {
            // Both tests are needed: the clip may be gone while a source still has the buffer
            // attached, and such a buffer cannot be deleted.
            if (it->second.clip.expired() && !bufferInUse(it->second.name)) {
                alDeleteBuffers(1, &it->second.name);
                it = buffers_.erase(it);
            } else {
                ++it;
            }
        }
    }

    void reapFinished() {
        for (auto it = voices_.begin(); it != voices_.end();) {
            // A paused source reports AL_PAUSED and so keeps its voice.
            if (state(it->second.source) == AL_STOPPED) {
                release(it->second.source);
                it = voices_.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Detaches the buffer so that it can be deleted later. The caller must also remove the voice,
    // or two voices could end up with one source.
    void release(ALuint source) {
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
        idle_.push_back(source);
    }

    ALuint takeSource() {
        if (!idle_.empty()) {
            const ALuint s = idle_.back();
            idle_.pop_back();
            return s;
        }
        if (sourceCount_ < kMaxSources) {
            ALuint s = 0;
            alGetError();
            alGenSources(1, &s);
            if (alGetError() == AL_NO_ERROR) {
                ++sourceCount_;
                return s;
            }
        }
        // All sources busy: the oldest one-shot gives way, else the oldest loop.
        auto victim = voices_.end();
        for (auto it = voices_.begin(); it != voices_.end(); ++it) {
            if (victim == voices_.end()) {
                victim = it;
                continue;
            }
            const bool better = it->second.applied.loop == victim->second.applied.loop
                                    ? it->second.order < victim->second.order
                                    : !it->second.applied.loop;
            if (better) victim = it;
        }
        if (victim == voices_.end()) return 0;
        const ALuint s = victim->second.source;
        alSourceStop(s);
        alSourcei(s, AL_BUFFER, 0);
        voices_.erase(victim);
        return s;
    }

    ALCdevice* device_;
    ALCcontext* context_;
    std::unordered_map<std::uint64_t, Buffer> buffers_;
    std::unordered_map<VoiceId, Voice> voices_;
    std::unordered_set<std::uint64_t> refused_;
    std::vector<ALuint> idle_;
    std::size_t sourceCount_ = 0;
    VoiceId nextId_ = 1;
    std::uint64_t order_ = 0;
    float masterGain_ = -1;  // none set yet (OpenAL starts at 1)
};

}  // namespace

namespace {
// Opening the device probes the sound systems, and ALSA prints a screenful to stderr when there
// is no card; the warning below says it all. Whoever sets ALSOFT_LOGLEVEL wants to see it.
ALCdevice* openQuietly() {
    if (std::getenv("ALSOFT_LOGLEVEL")) return alcOpenDevice(nullptr);
    // Set only for the opening and removed afterwards; the test above has shown that there was no
    // earlier value to restore.
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    StderrCapture capture;
    ALCdevice* device = alcOpenDevice(nullptr);
    capture.finish();
    unsetenv("ALSOFT_LOGLEVEL");
    return device;
}
}  // namespace

// Null means that the game has no sound, and the caller must allow for it. On success the device
// and context pass to the returned object, which closes them.
std::unique_ptr<AudioBackend> createOpenAlAudio() {
    ALCdevice* device = openQuietly();
    if (!device) {
        Log::warningForPlayer("no sound device: the game runs silent");
        return nullptr;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
        // Creation itself may have failed, leaving no context to destroy; one that exists must go
        // before its device is closed.
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        Log::warningForPlayer("no sound device: the game runs silent (OpenAL cannot start on it)");
        return nullptr;
    }
    return std::make_unique<OpenAlAudio>(device, context);
}
