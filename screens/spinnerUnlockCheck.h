#pragma once
// One shop entry: the buy and select buttons of spinner number `index` (1-based).
#include "platform/GameObject.h"

class spinnerUnlockCheck : public Behaviour<spinnerUnlockCheck> {
public:
    int index = 0;
    Ref<GameObject> BuyBtn;     // a label on it or its children shows the price
    Ref<GameObject> SelectBtn;  // its label reads IN USE for the spinner being thrown
    Ref<GameObject> newMark;    // shown while a spinner won as a gift has not been seen here

    // Each time the entry is shown: the select button for an owned spinner, else the buy
    // button with its price.
    void onShown() override;
    // Leaving the screen (scrolled away, or the shop closed) after showing the mark: seen.
    void onHidden() override;

    void buySpinner();     // the buy button
    void selectSpinner();  // the select button

private:
    void showSelect();  // the select button, reading IN USE or SELECT
    bool markShown_ = false;
};
