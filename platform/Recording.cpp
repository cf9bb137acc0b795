/*
 * Wraps the engine's sound backend and link opener in recorders that note each call and then
 * forward it. recordSounds() and recordLinks() install them; take() hands over what has gathered
 * and leaves the list empty.
 */
#include "platform/Recording.h"

#include "platform/Engine.h"

namespace {
// Bounded, so a very long script cannot grow a recording without end.
template <class T>
void keepBounded(std::vector<T>& v, std::size_t limit) {
    // Drops the oldest half before the caller appends: at 10000 entries, 5000 stay and the new one
    // makes 5001.
    if (v.size() >= limit) v.erase(v.begin(), v.begin() + std::ptrdiff_t(limit / 2));
}
}  // namespace

RecordingAudio::RecordingAudio(std::unique_ptr<AudioBackend> inner) : inner_(std::move(inner)) {}

VoiceId RecordingAudio::start(const AudioClipPtr& clip, const VoiceParams& params) {
    keepBounded(starts_, 10000);
    // A null clip is still recorded, under an empty name.
    starts_.push_back({clip ? clip->name : std::string(), params.volume, params.pitch, params.mute});
    return inner_->start(clip, params);
}

std::vector<SoundStart> RecordingAudio::take() {
    std::vector<SoundStart> out;
    out.swap(starts_);
    return out;
}

RecordingLinks::RecordingLinks(std::unique_ptr<LinkOpener> inner) : inner_(std::move(inner)) {}

void RecordingLinks::open(const std::string& url) {
    keepBounded(urls_, 10000);
    urls_.push_back(url);
    // Without an inner opener the link is only recorded.
    if (inner_) inner_->open(url);
}

std::vector<std::string> RecordingLinks::take() {
    std::vector<std::string> out;
    out.swap(urls_);
    return out;
}

RecordingAudio& recordSounds(Engine& engine) {
    auto recorder = std::make_unique<RecordingAudio>(engine.releaseAudio());
    // Taken before the move empties the pointer; the recorder itself stays put, owned by the
    // engine.
    RecordingAudio& r = *recorder;
    engine.setAudio(std::move(recorder));
    return r;
}

RecordingLinks& recordLinks(Engine& engine) {
    auto recorder = std::make_unique<RecordingLinks>(engine.releaseLinkOpener());
    RecordingLinks& r = *recorder;
    engine.setLinkOpener(std::move(recorder));
    return r;
}
