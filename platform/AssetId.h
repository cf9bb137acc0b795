#pragma once
// The identity of a picture or clip, by which a backend caches its upload (a texture, an OpenAL
// buffer). An id belongs to one asset: a copy, or an asset assigned another's contents, is a new
// asset with a new id, so no two assets ever share one and a cached upload is never stale.
#include <atomic>
#include <cstdint>

class AssetId {
public:
    AssetId() : value_(next()) {}
    AssetId(const AssetId&) : value_(next()) {}
    AssetId& operator=(const AssetId&) {
        value_ = next();
        return *this;
    }
    std::uint64_t value() const { return value_; }
    bool operator==(const AssetId&) const = default;

private:
    static std::uint64_t next() {
        static std::atomic<std::uint64_t> counter{0};  // assets are made on two threads
        return ++counter;
    }
    std::uint64_t value_;
};
