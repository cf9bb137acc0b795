#include <atomic>
#include <thread>

#include "assets/Assets.h"

namespace assets {
namespace {
// Joins the worker at exit; it stops between two assets.
struct Worker {
    std::atomic<bool> stop{false};
    std::thread thread;
    ~Worker() {
        stop = true;
        if (thread.joinable()) thread.join();
    }
};
Worker& worker() {
    static Worker w;
    return w;
}
}  // namespace

void stopWarmUp() {
    Worker& w = worker();
    w.stop = true;
    if (w.thread.joinable()) w.thread.join();
}

void warmUp() {
    Worker& w = worker();
    if (w.thread.joinable()) return;
    // Largest first, from the far end of each list: the main thread asks from the front.
    w.thread = std::thread([&w] {
        for (int slot = kSpinnerCount - 1; slot >= 0 && !w.stop; --slot) spinnerMesh(slot);
        const auto& clips = clipNames();
        for (auto it = clips.rbegin(); it != clips.rend() && !w.stop; ++it) clip(*it);
        // The spinner pictures are left to whoever asks: a scene shows one or two of them.
        const auto& textures = textureNames();
        for (auto it = textures.rbegin(); it != textures.rend() && !w.stop; ++it)
            if (it->rfind("spinner", 0) != 0) texture(*it);
        if (!w.stop) coinMesh();
    });
}
}  // namespace assets
