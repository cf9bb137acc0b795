#pragma once
// The range of a spinner slot (0-based: slot k is spinner number k + 1) and what stands in for a
// value outside it. The one rule every part of the game asks: the stored selection, the spinner
// shown and thrown, its click sound and the menu's share card.
namespace SpinnerSlot {

constexpr int kCount = 30;  // slots 0 to 29, spinners 1 to 30
constexpr int kFirst = 0;   // shown where a value names no spinner

constexpr bool valid(int slot) { return slot >= 0 && slot < kCount; }
// The slot shown for `slot`: itself, or the first spinner when it names none.
constexpr int orFirst(int slot) { return valid(slot) ? slot : kFirst; }

// The stored selection ("spinner") as the slot to show. A stored value that names no spinner
// gives the first spinner, with one warning; the stored value stays until the player picks a
// spinner in the shop.
int storedSelection();

}  // namespace SpinnerSlot
