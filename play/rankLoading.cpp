/*
 * Scales each turn by the frame's duration, so the pace doesn't depend on frame rate.
 */
#include "play/rankLoading.h"

#include "platform/Engine.h"

void rankLoading::onFrame() { transform().rotate({0, 0, -100 * Time::deltaTime()}, Space::Local); }
