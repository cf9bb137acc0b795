#pragma once
// A developer screen that calls the advertising facade from its buttons.
#include "platform/GameObject.h"

class testmenu : public Behaviour<testmenu> {
public:
    void Showmainad();
    void showrewardad();
    void onFirstFrame() override;
};
