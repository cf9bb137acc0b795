#pragma once
// What the page does differently from the desktop, behind the platform's interfaces: saves are
// flushed to the browser's storage after every committed change, and links open in a new tab.
#include <memory>

#include "platform/Backend.h"
#include "platform/Store.h"

// Wraps a store so that every change it has committed is copied to IndexedDB at once.
std::unique_ptr<StoreBackend> flushedToBrowserStorage(std::unique_ptr<StoreBackend> store);

// The page's link opener (createSystemLinkOpener of the desktop backend) opens http(s) links in a
// new tab, without giving the new page a handle on this one.
