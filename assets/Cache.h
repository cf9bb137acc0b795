#pragma once
// A cache of generated assets that several threads may fill: the first to ask for an entry makes
// it, the others wait for that one result. Start-up warms it on a worker thread while the main
// thread builds the first scene. A make() that throws hands its exception to those waiting for
// it and leaves no entry behind, so a later get makes the asset again.
#include <exception>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace assets::detail {

template <class T>
class SharedCache {
public:
    template <class Make>
    T get(std::string_view key, Make&& make) {
        std::unique_lock lock(mutex_);
        auto it = entries_.find(key);
        if (it != entries_.end()) {
            std::shared_future<T> ready = it->second;
            lock.unlock();
            return ready.get();
        }
        std::promise<T> promise;
        entries_.emplace(std::string(key), promise.get_future().share());
        lock.unlock();
        try {
            T value = make();
            promise.set_value(value);
            return value;
        } catch (...) {
            promise.set_exception(std::current_exception());
            lock.lock();
            entries_.erase(entries_.find(key));
            throw;
        }
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::shared_future<T>, std::less<>> entries_;
};

}  // namespace assets::detail
