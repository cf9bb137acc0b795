#pragma once
// One shop entry: the buy and select buttons of spinner number `index` (1-based).
#include "platform/GameObject.h"

class spinnerUnlockCheck : public Behaviour<spinnerUnlockCheck> {
public:
    int index = 0;
    Ref<GameObject> BuyBtn;     // a label on it or its children shows the price
    Ref<GameObject> SelectBtn;

    // Each time the entry is shown: the select button for an owned spinner, else the buy
    // button with its price.
    void onShown() override;

    void buySpinner();     // the buy button
    void selectSpinner();  // the select button
};
