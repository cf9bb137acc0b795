#pragma once
// What the page's tests read of the running game, so that they wait on its state instead of the
// clock: the scene that is up, the frame and the headline of the notice on screen
// (window.twirlState, after every frame), and where a named button is and whether it has come to
// rest (Module.twirlButton(NAME) in the shell).
class Engine;

// After every frame of the game in the page.
void probeFrame(Engine& engine);
