#pragma once
// A sound clip: mono 16-bit PCM synthesized by the game's own code.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    std::vector<std::int16_t> samples;
    std::uint64_t id = nextId();

    float length() const {
        return sampleRate > 0 ? float(samples.size()) / float(sampleRate) : 0.0f;
    }
    static std::uint64_t nextId() {
        static std::atomic<std::uint64_t> counter{0};  // assets are made on two threads
        return ++counter;
    }
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;
