#include "platform/backend/sdl/DamagePlanner.h"

#include <algorithm>
#include <cstring>

bool overlaps(const Box& a, const Box& b) {
    return !a.empty() && !b.empty() && a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h &&
           b.y < a.y + a.h;
}

Box unionOf(const Box& a, const Box& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

Box intersectionOf(const Box& a, const Box& b) {
    if (!overlaps(a, b)) return {};
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

namespace {

// Eight bytes at a time, a long run of them in four independent lanes (a preview's mesh is 190 kB
// of vertices a frame, which one chain of multiplications reads at a quarter of the speed).
std::uint64_t mix(std::uint64_t h, const void* data, std::size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    auto step = [](std::uint64_t& lane, std::uint64_t word) {
        lane = (lane ^ word) * 0x9E3779B97F4A7C15ull;
        lane ^= lane >> 29;
    };
    auto word = [p](std::size_t at) {
        std::uint64_t w;
        std::memcpy(&w, p + at, 8);
        return w;
    };
    std::size_t i = 0;
    if (bytes >= 64) {
        std::uint64_t lanes[4] = {h, h ^ 0x243F6A8885A308D3ull, h ^ 0x13198A2E03707344ull,
                                  h ^ 0xA4093822299F31D0ull};
        for (; i + 32 <= bytes; i += 32)
            for (int k = 0; k < 4; ++k) step(lanes[k], word(i + 8 * std::size_t(k)));
        for (std::uint64_t lane : lanes) step(h, lane);
    }
    for (; i + 8 <= bytes; i += 8) step(h, word(i));
    std::uint64_t rest = bytes;  // the length too, so that trailing zeros count
    for (; i < bytes; ++i) rest = rest << 8 | p[i];
    step(h, rest);
    return h;
}

template <class T>
std::uint64_t mixValue(std::uint64_t h, const T& v) {
    return mix(h, &v, sizeof v);
}

// What of `box` is left to see past `cover` when that takes a whole side off it (a header over
// the top of a list's entry): the rest, a rectangle. A cover in its middle leaves it as it is.
Box uncovered(Box box, const Box& cover) {
    if (!overlaps(box, cover)) return box;
    const bool acrossX = cover.x <= box.x && cover.x + cover.w >= box.x + box.w;
    const bool acrossY = cover.y <= box.y && cover.y + cover.h >= box.y + box.h;
    if (acrossX && acrossY) return {};
    if (acrossX) {
        const int top = box.y, bottom = box.y + box.h;
        if (cover.y <= top) box = {box.x, cover.y + cover.h, box.w, bottom - (cover.y + cover.h)};
        else if (cover.y + cover.h >= bottom) box.h = cover.y - top;
    } else if (acrossY) {
        const int left = box.x, right = box.x + box.w;
        if (cover.x <= left) box = {cover.x + cover.w, box.y, right - (cover.x + cover.w), box.h};
        else if (cover.x + cover.w >= right) box.w = cover.x - left;
    }
    return box;
}

// Rectangles that overlap become one, until none do.
void mergeOverlapping(std::vector<Box>& rects) {
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t a = 0; a < rects.size(); ++a)
            for (std::size_t b = a + 1; b < rects.size();)
                if (overlaps(rects[a], rects[b])) {
                    rects[a] = unionOf(rects[a], rects[b]);
                    rects.erase(rects.begin() + long(b));
                    merged = true;
                } else {
                    ++b;
                }
    }
}

}  // namespace

std::uint64_t commandSignature(const DrawCommand& c) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    h = mixValue(h, int(c.kind));
    h = mixValue(h, int(c.blend));
    h = mixValue(h, c.texture ? c.texture->id.value() : ~std::uint64_t(0));
    h = mixValue(h, static_cast<const void*>(c.texture.get()));
    if (c.kind == DrawCommand::Kind::Text) {
        const TextDraw& t = c.text;
        h = mix(h, t.text.data(), t.text.size());
        const float f[] = {t.x, t.y, t.width, t.height, t.size, t.rotation,
                           t.color.r, t.color.g, t.color.b, t.color.a};
        h = mix(h, f, sizeof f);
        h = mixValue(h, int(t.align));
        h = mixValue(h, t.bold);
    } else if (c.kind == DrawCommand::Kind::Mesh) {
        const MeshDraw& m = c.mesh;
        h = mixValue(h, static_cast<const void*>(m.mesh.get()));
        h = mix(h, &m.model, sizeof m.model);
        const float f[] = {m.color.r, m.color.g, m.color.b, m.color.a, m.cameraDistance};
        h = mix(h, f, sizeof f);
        h = mixValue(h, m.lit);
    } else {
        h = mix(h, c.vertices.data(), c.vertices.size() * sizeof(DrawVertex));
    }
    return h;
}

bool DamagePlanner::cacheValid(const FrameInput& frame) const {
    return cachedLength_ > 0 && cacheW_ == frame.width && cacheH_ == frame.height;
}

std::size_t DamagePlanner::samePrefix(const std::vector<std::uint64_t>& now) {
    const std::size_t limit = std::min(now.size(), kMaxCachedCommands);
    std::size_t same = 0;
    while (same < limit && same < lastSignatures_.size() && now[same] == lastSignatures_[same])
        ++same;
    // The cache holds the commands it was made of: a frame that starts otherwise makes it useless.
    if (cachedLength_ > limit ||
        !std::equal(cachedSignatures_.begin(), cachedSignatures_.begin() + long(cachedLength_),
                    now.begin()))
        cachedLength_ = 0;
    // While the cache still agrees, it counts as agreeing with last frame too.
    return std::max(same, cachedLength_);
}

bool DamagePlanner::dirtyRects(const FrameInput& frame, std::size_t start,
                               std::vector<Box>& rects) const {
    const std::vector<PlannedCommand>& now = frame.commands;
    if (lastSignatures_.size() != now.size()) return false;
    const Box screen{0, 0, frame.width, frame.height};
    auto add = [&](const Box& box) {
        const Box r = intersectionOf(box, screen);
        if (!r.empty()) rects.push_back(r);
    };
    // A change under a command drawn later that hides its pixels and stays the same (the same
    // command last frame hid them too) is not seen there.
    auto seen = [&](std::size_t k, Box box) {
        for (std::size_t j = k + 1; j < now.size() && !box.empty(); ++j)
            if (!now[j].hides.empty() && now[j].signature == lastSignatures_[j])
                box = uncovered(box, now[j].hides);
        return box;
    };
    for (std::size_t k = 0; k < now.size(); ++k)
        if (now[k].signature != lastSignatures_[k]) {
            add(seen(k, now[k].box));
            add(seen(k, lastBoxes_[k]));
        }
    // Rectangles that overlap become one (a pixel is drawn once); a command that would not clip
    // exactly is drawn whole, so a rectangle that cuts through it grows around it.
    for (bool grew = true; grew;) {
        const std::size_t before = rects.size();
        mergeOverlapping(rects);
        grew = rects.size() != before;
        for (Box& r : rects)
            for (std::size_t i = start; i < now.size(); ++i) {
                const Box& box = now[i].box;
                const Box both = intersectionOf(box, r);
                if (both.empty() || both == box || now[i].clipsExactly) continue;
                const Box grown = unionOf(r, intersectionOf(box, screen));
                if (grown == r) continue;
                r = grown;
                grew = true;
            }
    }
    // Past half of the screen, drawing it all is as cheap: a command that reaches into several
    // rectangles is drawn in each. One rectangle draws nothing twice, and pays off up to three
    // quarters of the screen (a scrolled list between a header and a footer drawn over it).
    long area = 0;
    for (const Box& r : rects) area += long(r.w) * r.h;
    const long screenArea = long(frame.width) * frame.height;
    return rects.size() == 1 ? area * 4 <= screenArea * 3 : area * 2 <= screenArea;
}

FramePlan DamagePlanner::plan(const FrameInput& frame) {
    std::vector<std::uint64_t> now(frame.commands.size());
    for (std::size_t k = 0; k < now.size(); ++k) now[k] = frame.commands[k].signature;

    FramePlan plan;
    const std::size_t same = samePrefix(now);
    plan.fromCache = cachedLength_ > 0 && same >= cachedLength_ && cacheValid(frame);
    const bool cacheDue =
        same >= kMinCachedCommands && (cachedLength_ != same || !cacheValid(frame));
    plan.start = plan.fromCache ? cachedLength_ : 0;
    // Drawn again only where it changed when the target holds the last frame of the same
    // commands but a few, on the same clear colour; a frame that makes a new cache is drawn whole.
    plan.whole = !(frame.targetHoldsLastFrame && !cacheDue && frame.begin == lastBegin_ &&
                   frame.clear == lastClear_ && dirtyRects(frame, plan.start, plan.patches));
    if (plan.whole) {
        plan.patches.clear();
        if (cacheDue) {
            plan.storeCacheAfter = same - 1;
            cachedLength_ = same;
            cachedSignatures_.assign(now.begin(), now.begin() + long(same));
            cacheW_ = frame.width;
            cacheH_ = frame.height;
        }
    }
    lastBegin_ = frame.begin;
    lastClear_ = frame.clear;
    lastSignatures_ = std::move(now);
    lastBoxes_.resize(frame.commands.size());
    for (std::size_t k = 0; k < frame.commands.size(); ++k) lastBoxes_[k] = frame.commands[k].box;
    return plan;
}

void DamagePlanner::cacheLost() {
    cachedLength_ = 0;
    cachedSignatures_.clear();
    cacheW_ = cacheH_ = 0;
}

void DamagePlanner::reset() {
    cacheLost();
    lastBegin_ = 0;
    lastClear_ = 0;
    lastSignatures_.clear();
    lastBoxes_.clear();
}
