#pragma once
// Deciding what a frame draws again, apart from drawing it. Plain C++ (no SDL): this frame's
// commands and the last frame's in, a plan out, so every rule here is tested from a table.
//
// The renderer keeps the last frame in its target. A frame whose commands are the last frame's
// but a few is drawn again only inside the rectangles the changed ones cover, now and last frame;
// the commands at the start that stay the same from frame to frame (the background and what
// stands still on it) come from a copy of their result, made once.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/Backend.h"

// Target pixels, x right and y down; empty when w or h is not positive.
struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    bool operator==(const Box&) const = default;
};
bool overlaps(const Box& a, const Box& b);
Box unionOf(const Box& a, const Box& b);
Box intersectionOf(const Box& a, const Box& b);  // empty when they do not overlap

// Everything that decides the pixels a command draws (a hash of all of it).
std::uint64_t commandSignature(const DrawCommand& command);

// One command as the planner sees it.
struct PlannedCommand {
    std::uint64_t signature = 0;  // commandSignature, and how it is drawn (see SdlRenderer)
    Box box;                      // the target pixels it can touch
    // It draws the same pixels inside a clip rectangle as without one. A rectangle drawn again
    // that cuts through a command that does not grows around all of it.
    bool clipsExactly = true;
};

struct FrameInput {
    // The frame's commands from the first visible one (what lies under an opaque picture that
    // fills the screen is never seen and is left out).
    std::vector<PlannedCommand> commands;
    std::size_t begin = 0;      // the draw list's index of commands[0]
    std::uint32_t clear = 0;    // the clear colour, packed
    int width = 0, height = 0;  // the target
    bool targetHoldsLastFrame = false;
};

struct FramePlan {
    static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    // Whole: the target is cleared (or covered by the first command) and commands [start, end)
    // are drawn; otherwise only inside `patches`, each from the copy of the frame's start (or
    // the clear colour) and the commands [start, end) that reach into it.
    bool whole = true;
    bool fromCache = false;  // the frame's start, commands [0, start), is the cached copy
    std::size_t start = 0;
    // Whole frames: after drawing command storeCacheAfter the target is copied into the cache,
    // which then holds commands [0, storeCacheAfter].
    std::size_t storeCacheAfter = kNone;
    std::vector<Box> patches;  // none in a frame that is not whole: nothing changed
};

class DamagePlanner {
  public:
    // The start of a frame cached: at least this many commands, and no more than that many.
    static constexpr std::size_t kMinCachedCommands = 2;
    static constexpr std::size_t kMaxCachedCommands = 64;

    // Plans the frame and takes it as the last frame for the next one. The plan is to be carried
    // out whole; if the cache cannot be stored, cacheLost().
    FramePlan plan(const FrameInput& frame);

    // The cached copy is gone (or could not be made): the next frame starts without it.
    void cacheLost();
    // The device was reset: nothing drawn before is kept anywhere.
    void reset();

  private:
    bool cacheValid(const FrameInput& frame) const;
    std::size_t samePrefix(const std::vector<std::uint64_t>& now);
    bool dirtyRects(const FrameInput& frame, std::size_t start, std::vector<Box>& rects) const;

    // The last frame, from its first visible command.
    std::size_t lastBegin_ = 0;
    std::uint32_t lastClear_ = 0;
    std::vector<std::uint64_t> lastSignatures_;
    std::vector<Box> lastBoxes_;
    // The cached copy of the frame's start: the commands it holds and the target size it has.
    std::size_t cachedLength_ = 0;
    std::vector<std::uint64_t> cachedSignatures_;
    int cacheW_ = 0, cacheH_ = 0;
};
