#pragma once
// Internal to the SDL backend: whether the window's GL surface keeps its pixels from one frame to
// the next, so that a frame needs to draw only what changed on it.

// Asks the current GL context's surface to keep its pixels after a swap where the driver offers
// it, and says whether it now does: an EGL pbuffer (a swap leaves it as it is, as SDL's offscreen
// driver draws), or an EGL window whose swap behaviour is (or could be set to) preserved. False
// on GLX, whose swap leaves the back buffer undefined with the configurations SDL picks, and
// wherever it cannot be known.
bool keepWindowFrame();
