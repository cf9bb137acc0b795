#pragma once
// The splash screen's timer: the menu (build index 1) follows 3 seconds after the first frame.
#include "platform/GameObject.h"
#include "platform/Routine.h"

class XMLMenu : public Behaviour<XMLMenu> {
public:
    Routine CloseSplashscreen();
    Routine CallClosebutton();  // the same after 0.1 s; nothing starts it
    void onFirstFrame() override;
};
