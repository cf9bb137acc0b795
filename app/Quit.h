#pragma once
// SIGTERM and SIGINT end the game like closing its window: the handler only notes the signal,
// and the loop that sees it quits the normal way (GameSetup::quit), where the store is safe to use.
void catchQuitSignals();
int quitSignal();  // the signal that asked the game to end, or 0
