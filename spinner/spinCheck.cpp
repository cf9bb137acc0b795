#include "spinner/spinCheck.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/Engine.h"
#include "platform/Format.h"
#include "platform/Haptics.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "play/gamePlayHandler.h"
#include "screens/ResultPage.h"
#include "spinner/SpinnerSlot.h"
#include "store/SETTINGUTILS.h"

static StaticReset resetSpinCheck([] {
    spinCheck::Instance = nullptr;
    spinCheck::isOpenAnyPopUp = false;
});

namespace {
Renderer* rendererOf(GameObject* o) { return o ? o->getComponent<Renderer>() : nullptr; }

// Halves go to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2): the default rounding mode.
float roundHalfToEven(float v) { return std::nearbyint(v); }
}  // namespace

void spinCheck::onLoad() {
    Instance = this;
    // The rest angles belong to the slots as wired, before the first frame re-fills them.
    fidgetsDefaultAngle.clear();
    for (auto& f : fidgets)
        fidgetsDefaultAngle.push_back(f ? f->transform().eulerAngles() : Vec3{0, 0, 0});
    speedDevider = maxSpeed / 160;
}

void spinCheck::onDestroyed() {
    if (Instance == this) Instance = nullptr;
}

void spinCheck::onFirstFrame() {
    for (std::size_t i = 0; i < newFidgetIndex.size(); ++i) {
        int slot = newFidgetIndex[i] - 1;
        if (i >= originalFidgets.size() || slot < 0 || slot >= int(fidgets.size())) {
            Log::warning("spinCheck: spinner entry " + toText(int(i)) + " names no slot");
            continue;
        }
        fidgets[std::size_t(slot)] = originalFidgets[i];
    }
    spinCount = 0;
    startedSpin = false;
    shownLevelComplete = false;
    spinnerSpeed = 0;
    selectSpinner();
}

int spinCheck::shownSlot() const { return SpinnerSlot::orFirst(selectedSpinner); }

GameObject* spinCheck::selectedFidget() const {
    int slot = shownSlot();
    return slot < int(fidgets.size()) ? fidgets[std::size_t(slot)].get() : nullptr;
}

void spinCheck::selectSpinner() {
    for (auto& f : fidgets)
        if (f) f->hide();
    if (shownSlot() != selectedSpinner)
        Log::warning("spinCheck: spinner " + toText(selectedSpinner) + " is not a slot; showing slot " +
                     toText(shownSlot()));
    GameObject* shown = selectedFidget();
    if (!shown) return;
    shown->show();
    speedValue = float(shownSlot() * 100 + 2000);

    Renderer* colour = shown->childCount() > 0 ? rendererOf(shown->child(0)) : nullptr;
    Renderer* tint = shown->childCount() > 1 ? rendererOf(shown->child(1)) : nullptr;
    if (colour) mainColor = colour->material.color;
    Log::warning("rgb=" + toText(mainColor.r * 255) + "::::" + toText(mainColor.g * 255) +
                 ":::" + toText(mainColor.b * 255));
    if (colour) colour->material.color = {mainColor.r, mainColor.g, mainColor.b, spinnerSpeed - 0.2f};
    if (tint)
        tint->material.setColor("_TintColor",
                                {mainColor.r, mainColor.g, mainColor.b, spinnerSpeed * 0.07f});
}

void spinCheck::setFidgetsDefaultAngle() {
    for (std::size_t i = 0; i < fidgets.size() && i < fidgetsDefaultAngle.size(); ++i)
        if (fidgets[i]) fidgets[i]->transform().setEulerAngles(fidgetsDefaultAngle[i]);
}

void spinCheck::playAreaMouseDown() {
    if (spinCount >= spinLimit) return;
    pressed = true;
    Vec2 p = Input::mousePosition();
    initY = p.y;
    initX = p.x;
    isTouchNDraged = false;
}

void spinCheck::playAreaMouseUp() {
    if (spinCount >= spinLimit || !pressed) return;
    pressed = false;
    rollDegree = 0;
    previousRollAngle = 0;
    gamePlayHandler* hud = gamePlayHandler::Instance;
    if (offset != 0 && isTouchNDraged) {
        if (hud) {
            hud->hideHelp();
            if (hud->upgradeSpinnerBtn) hud->upgradeSpinnerBtn->hide();
            if (hud->btn3D) hud->btn3D->hide();
            if (hud->btnBG) hud->btnBG->hide();
        }
        spinCount += 1;
    }
    if (hud && hud->spinUsesTxt) hud->spinUsesTxt->setText(toText(spinLimit - spinCount));
    // A release against a fast turn halves the momentum once.
    if ((offset > 0 && offsetValue < -0.5f) || (offset < 0 && offsetValue > 0.5f))
        offsetValue = offsetValue * 0.5f;
}

void spinCheck::openResultPage() {
    if (ResultPage::Instance) ResultPage::Instance->Open();
}

void spinCheck::onFrame() {
    // 1. Frozen: a stopped throw, a popup, a held HUD button or the 3D mode.
    if (shownLevelComplete || isOpenAnyPopUp || isCam3DEnabled) {
        pressed = false;
        return;
    }
    // 2. The click pitch follows last frame's speed.
    pitch = std::min(std::abs(speedOfSpinner * 3 / speedValue), 3.0f);

    // 3. Drag or decay (per frame).
    bool dragged = false;
    if (!pressed) {
        offsetValue = offsetValue * 0.99f;
    } else {
        Vec2 p = Input::mousePosition();
        float halfW = float(Screen::width() / 2);
        float halfH = float(Screen::height() / 2);
        // Signs chosen so that a clockwise drag around the screen centre pushes positive.
        ydiff = initX > halfW ? initY - p.y : p.y - initY;
        xdiff = initY > halfH ? p.x - initX : initX - p.x;
        initY = p.y;
        initX = p.x;
        float d = (ydiff + xdiff) * smoothFactor;
        if (d != 0) {
            isTouchNDraged = true;
            offset = d;
            dragged = true;
        } else if (isTouchNDraged) {
            dragged = true;  // a pointer held still after a drag keeps pushing
        }
        if (dragged) {
            if (offset > 0) {
                startedSpin = true;
                if (!(offsetValue < -0.5f)) {
                    if (offsetValue > offset) offset = offsetValue;
                    if (offsetValue < offset) offsetValue = offset;
                }
            }
            if (offset < 0) {
                startedSpin = true;
                if (!(offsetValue > 0.5f)) {
                    if (offsetValue < offset) offset = offsetValue;
                    if (offsetValue > offset) offsetValue = offset;
                }
            }
        }
    }

    // 4. Turning speed, held within the top speed.
    speedOfSpinner = std::clamp(speedValue * offsetValue, -speedValue, speedValue);

    // 5. Turn about the spinner's own z axis.
    GameObject* spinner = selectedFidget();
    if (spinner)
        spinner->transform().rotate({0, 0, speedOfSpinner * angleZ * Time::deltaTime()},
                                    Space::Local);

    // 6. Displayed speed, in hundredths.
    spinnerSpeed = roundHalfToEven(offsetValue * 100.0f) / 100.0f;

    // 7. Glow with the speed.
    if (spinner) {
        float s = std::abs(spinnerSpeed);
        if (spinner->childCount() > 0)
            if (Renderer* colour = rendererOf(spinner->child(0)))
                colour->material.color = {mainColor.r, mainColor.g, mainColor.b, s - 0.2f};
        if (spinner->childCount() > 1)
            if (Renderer* tint = rendererOf(spinner->child(1)))
                tint->material.setColor("_TintColor", {1, 1, 1, s * 0.07f});
    }

    gamePlayHandler* hud = gamePlayHandler::Instance;

    // 8. The stop.
    if (startedSpin && spinnerSpeed == 0) {
        Log::info("---------- showResultPage");
        startedSpin = false;
        shownLevelComplete = true;
        if (hud) hud->hideHelp();
        invoke(&spinCheck::openResultPage, 0.5f);
    }

    // 9. Count at most one turn per frame, and only while the pointer is up.
    if (!pressed && rollDegree >= 360) {
        rollDegree = rollDegree - 360;
        leftSpins += 1;
    }

    // 10. Accumulate the angle. The wrap at 360 is not corrected, so a turn adds about 720.
    float z = spinner ? spinner->transform().eulerAngles().z : 0;
    rollDegree = std::abs(rollDegree) + std::abs(z - previousRollAngle);
    previousRollAngle = std::abs(z);

    // 11. Counters. Each counted spin is felt where the device can vibrate, while the clicks
    // are on (the SOUND switch).
    const int countedBefore = spinsCountValue;
    spinsCountValue = leftSpins / 2;
    if (spinsCountValue > countedBefore && SETTINGUTILS::sound) Haptics::pulse();
    // Held at the largest int: a total edited up to the limit must not wrap round.
    totalSpinsValue = int(std::min<long long>((long long)prevTotalSpinsValue + leftSpins / 2,
                                              std::numeric_limits<int>::max()));

    if (!hud) return;
    // 12. Spin texts.
    if (hud->spinsTxt) hud->spinsTxt->setText(toText(spinsCountValue));
    if (hud->totalSpinsTxt) hud->totalSpinsTxt->setText(toText(totalSpinsValue));

    // 13. The needle eases 30 % of the way to its target each frame.
    arrowPosX = std::abs(speedOfSpinner / float(speedDevider));
    if (GameObject* needle = hud->speedMeterArrowStick.get()) {
        Vec3 p = needle->transform().localPosition();
        needle->transform().setLocalPosition(
            {p.x + 0.3f * (arrowPosX + 170 - p.x), p.y, p.z - 0.3f * p.z});
    }

    // 14. Speed text.
    int mph = std::abs(int(speedValue * spinnerSpeed * 0.2f));
    if (hud->speedTxt) hud->speedTxt->setText(toText(mph) + " MPH");

    // 15. Speedometer fill.
    if (GameObject* fill = hud->speedMeterFillerImg.get())
        if (auto* img = fill->getComponent<UIImage>()) img->setFillAmount(arrowPosX / 160 + 0.05f);
}
