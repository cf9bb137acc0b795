#pragma once
// A sound clip: mono 16-bit PCM synthesized by the game's own code.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/AssetId.h"

struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    std::vector<std::int16_t> samples;
    AssetId id;  // this clip's own: a copy gets another

    float length() const {
        return sampleRate > 0 ? float(samples.size()) / float(sampleRate) : 0.0f;
    }
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;
