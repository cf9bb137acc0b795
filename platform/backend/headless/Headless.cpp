/*
 * Simulates playing voices without a sound device: start files a voice under a fresh id, and
 * advance moves it on by game time and drops it at its clip's end.
 */
#include "platform/backend/headless/Headless.h"

#include <cmath>

VoiceId HeadlessAudio::start(const AudioClipPtr& clip, const VoiceParams& params) {
    VoiceId id = next_++;
    // A null or empty clip still gets an id, but no voice, so playing is false at once.
    if (clip && clip->length() > 0) voices_[id] = Voice{clip, params, 0, false};
    return id;
}
void HeadlessAudio::update(VoiceId id, const VoiceParams& params) {
    auto it = voices_.find(id);
    if (it != voices_.end()) it->second.params = params;
}
void HeadlessAudio::stop(VoiceId id) { voices_.erase(id); }
void HeadlessAudio::pause(VoiceId id) {
    auto it = voices_.find(id);
    if (it != voices_.end()) it->second.paused = true;
}
void HeadlessAudio::resume(VoiceId id) {
    auto it = voices_.find(id);
    if (it != voices_.end()) it->second.paused = false;
}
bool HeadlessAudio::playing(VoiceId id) {
    auto it = voices_.find(id);
    return it != voices_.end() && !it->second.paused;
}
void HeadlessAudio::advance(float dt) {
    for (auto it = voices_.begin(); it != voices_.end();) {
        Voice& v = it->second;
        // At pitch 2, 0.1 s moves the voice 0.2 s; a pitch of 0 or less holds it still.
        if (!v.paused) v.position += double(dt) * (v.params.pitch > 0 ? v.params.pitch : 0);
        double len = v.clip->length();
        if (v.position >= len) {
            if (v.params.loop) {
                // Keeps the overshoot: 2.5 s in a 2 s loop becomes 0.5 s.
                v.position = len > 0 ? std::fmod(v.position, len) : 0;
            } else {
                it = voices_.erase(it);
                continue;
            }
        }
        ++it;
    }
}
