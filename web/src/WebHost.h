#pragma once
// What the page does differently from the desktop, behind the platform's interfaces: saves are
// copied to the browser's storage after every commit, a shared card goes to the share sheet or the
// downloads, and links open in a new tab (the page's
// createSystemLinkOpener, declared with the desktop backend's).
#include <memory>

#include "platform/Backend.h"
#include "platform/Store.h"

// After every commit that reached the page's file system, the shell copies the save folder to
// IndexedDB.
void mirrorToBrowserStorage(StoreBackend& store);
// Asks for that copy now (after the store has closed, which folds its journal into the file).
void flushBrowserStorage();

// The phone's vibration (navigator.vibrate), where the browser has it.
std::unique_ptr<Vibrator> createBrowserVibrator();

// The page's share: the system's share sheet for the card and the text where the browser has one
// that takes files, else the card as a download and the text on the clipboard. Its outcome is
// known only later (see ShareRequest::settled).
std::unique_ptr<Sharer> createBrowserSharer();
// At the start of every frame: hands a share asked for in the last frame to the shell, and its
// outcome to the game once the browser has told it (true then).
bool pumpShare();
