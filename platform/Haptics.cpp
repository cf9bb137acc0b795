/*
 * Picks a vibration pattern from the gap between events and passes pulse requests to the running
 * engine.
 */
#include "platform/Haptics.h"

#include "platform/Engine.h"

std::vector<int> HapticPacer::pulse(long frame) {
    const bool quick = frame - last_ < kSpacingFrames;
    // Updated even for covered events, so steady spinning starts another buzz afterwards.
    last_ = frame;
    if (frame < buzzEnds_) return {};
    if (!quick) return {kPulseMs};
    std::vector<int> buzz;
    for (int i = 0; i < kBuzzPulses; ++i) {
        if (i > 0) buzz.push_back(kBuzzOffMs);
        buzz.push_back(kBuzzOnMs);
    }
    buzzEnds_ = frame + kBuzzFrames;
    return buzz;
}

namespace Haptics {
void pulse() {
    if (Engine::running()) Engine::current().pulse();
}
}  // namespace Haptics
