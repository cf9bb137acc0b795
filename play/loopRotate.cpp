/*
 * Each frame's turn is speed times the elapsed time, negated so that positive values run
 * clockwise.
 */
#include "play/loopRotate.h"

#include "platform/Engine.h"

void loopRotate::onFrame() { transform().rotate({0, 0, -speed * Time::deltaTime()}, Space::Local); }
