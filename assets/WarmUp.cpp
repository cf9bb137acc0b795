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

// Largest first, from the far end of each list: the game asks from the front. The spinner
// pictures are left to whoever asks: a scene shows one or two of them.
int gNext = 0;  // position in that order; one caller at a time (the worker or the page)

bool makeAsset(int n) {
    if (n < kSpinnerCount) {
        spinnerMesh(kSpinnerCount - 1 - n);
        return true;
    }
    n -= kSpinnerCount;
    const auto& clips = clipNames();
    if (n < int(clips.size())) {
        clip(clips[clips.size() - 1 - std::size_t(n)]);
        return true;
    }
    n -= int(clips.size());
    const auto& textures = textureNames();
    for (; n < int(textures.size()); ++n, ++gNext) {
        const std::string& name = textures[textures.size() - 1 - std::size_t(n)];
        if (name.rfind("spinner", 0) != 0) {
            texture(name);
            return true;
        }
    }
    n -= int(textures.size());
    if (n == 0) {
        coinMesh();
        return true;
    }
    return false;
}
}  // namespace

bool warmUpNext() {
    if (!makeAsset(gNext)) return false;
    ++gNext;
    return true;
}

void stopWarmUp() {
    Worker& w = worker();
    w.stop = true;
    if (w.thread.joinable()) w.thread.join();
}

void warmUp() {
    Worker& w = worker();
    if (w.thread.joinable()) return;
    w.thread = std::thread([&w] {
        while (!w.stop && warmUpNext()) {
        }
    });
}
}  // namespace assets
