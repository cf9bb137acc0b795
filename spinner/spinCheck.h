#pragma once
// The spinner: reads the swipe on the play area, turns the selected spinner with momentum that
// decays per frame, counts full turns, writes the HUD's spin counters and speedometer, and opens
// the result page once the spinner has stopped. Also the spinner set: slots, selection, glow.
#include <vector>

#include "platform/GameObject.h"
#include "platform/Ref.h"
#include "platform/Types.h"

class spinCheck : public Behaviour<spinCheck> {
public:
    static inline spinCheck* Instance = nullptr;
    // Set by screens, popups and held HUD buttons: freezes the per-frame step. Static, so it
    // outlives a scene load until something clears it.
    static inline bool isOpenAnyPopUp = false;

    float speedValue = 2000;  // top turning speed in degrees per second (selectSpinner)
    float angleZ = -1;        // sign of the turn about z
    bool pressed = false;
    float initY = 0;
    float ydiff = 0;
    float xdiff = 0;
    float initX = 0;
    float offset = 0;        // the last drag impulse
    float offsetValue = 0;   // the momentum, a fraction of speedValue
    float smoothFactor = 0.006f;
    float spinnerSpeed = 0;  // offsetValue rounded to hundredths
    bool startedSpin = false;
    bool shownLevelComplete = false;
    int spinCount = 0;  // uses of this throw
    int spinLimit = 3;  // uses allowed per throw (the scene sets it)
    int spinsCountValue = 0;
    int totalSpinsValue = 0;
    int prevTotalSpinsValue = 0;
    std::vector<Ref<GameObject>> fidgets;  // slot k holds the spinner of selectedSpinner k
    int selectedSpinner = 0;
    bool isCam3DEnabled = false;
    std::vector<Vec3> fidgetsDefaultAngle;  // rest angles per slot
    std::vector<Ref<GameObject>> originalFidgets;
    std::vector<int> newFidgetIndex;  // 1-based slot of each entry of originalFidgets
    int maxSpeed = 2500;
    int speedDevider = 15;
    float rollDegree = 0;
    float previousRollAngle = 0;
    int leftSpins = 0;
    Color mainColor{1, 1, 1, 1};
    float pitch = 0;  // click pitch 0..3
    float arrowPosX = 0;
    bool isTouchNDraged = false;
    float speedOfSpinner = 0;  // degrees per second, within +-speedValue

    void onLoad() override;
    void onFirstFrame() override;
    void onFrame() override;
    void onDestroyed() override;

    void playAreaMouseDown();
    void playAreaMouseUp();
    void openResultPage();

    void selectSpinner();
    void setFidgetsDefaultAngle();

    // The selected spinner's object, or null when the selection names no filled slot.
    GameObject* selectedFidget() const;
    // The slot that is shown: selectedSpinner when it names a slot, else 0 (with one warning).
    int shownSlot() const;
};
