/*
 * Turns the saved selection into a slot from 0 to 29: a missing key reads as 0 without a warning,
 * 30 gives 0 with one.
 */
#include "spinner/SpinnerSlot.h"

#include "platform/Format.h"
#include "platform/Log.h"
#include "platform/Store.h"
#include "store/StoreManager.h"

int SpinnerSlot::storedSelection() {
    const int stored = Prefs::getInt(StoreManager::SelectedSpinner, 0);
    if (valid(stored)) return stored;
    Log::warning("stored " + StoreManager::SelectedSpinner + " " + toText(stored) +
                 " names no spinner; showing spinner " + toText(kFirst + 1));
    return kFirst;
}
