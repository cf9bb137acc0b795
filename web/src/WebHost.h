#pragma once
// What the page does differently from the desktop, behind the platform's interfaces: saves are
// copied to the browser's storage after every commit, and links open in a new tab (the page's
// createSystemLinkOpener, declared with the desktop backend's).
#include "platform/Store.h"

// After every commit that reached the page's file system, the shell copies the save folder to
// IndexedDB.
void mirrorToBrowserStorage(StoreBackend& store);
// Asks for that copy now (after the store has closed, which folds its journal into the file).
void flushBrowserStorage();
