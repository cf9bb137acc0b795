/*
 * Runs a popup from load to dismissal. onLoad() hides it; open() raises the shared
 * spinCheck::isOpenAnyPopUp flag, resets the parts and starts the backdrop and panel tweens
 * together. The panel's tween calls showButtons() when it completes, and only then do the buttons
 * get their size back, so the popup reference has to be set for them to appear. close() hides
 * everything, then lets gamePlayHandler choose between the shop and clearing the popup state.
 */
#include "screens/BonusSpinnerPop.h"

#include "audio/AudioClipManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Store.h"
#include "platform/Tween.h"
#include "play/gamePlayHandler.h"
#include "spinner/spinCheck.h"

static StaticReset resetBonusSpinnerPop([] { BonusSpinnerPop::Instance = nullptr; });

namespace {
void play(InGameSounds id) {
    if (auto* sounds = AudioClipManager::Instance()) sounds->Play(id, 1);
}

// The stored "bonusShared" (0 when absent). A value of another kind (an edited or damaged save)
// reads as 0, with a warning.
int storedBonusShared() {
    const std::string key = "bonusShared";
    int v = Prefs::getInt(key, 0);
    // Two reads with different defaults tell a stored 0 from an unreadable value: a real 0 answers
    // 0 both times, while an unreadable one answers 0 and then -1. A stored -1 is not mistaken for
    // damage, since v is then not 0.
    if (v == 0 && Prefs::hasKey(key) && Prefs::getInt(key, -1) == -1)
        Log::warning("stored " + key + " is not a number; the share button offers its coins");
    return v;
}
}  // namespace

void BonusSpinnerPop::onLoad() {
    Instance = this;
    gameObject().hide();
}

void BonusSpinnerPop::onDestroyed() {
    // Cleared only while it still points here, so a popup that has registered itself since is
    // kept.
    if (Instance == this) Instance = nullptr;
}

void BonusSpinnerPop::open() {
    spinCheck::isOpenAnyPopUp = true;
    play(InGameSounds::Unlock);
    gameObject().show();
    if (popup) popup->transform().setLocalPosition({0, 0, 0});
    ChangeAlpha(0);
    // The backdrop darkens to 90 % black while the panel slides in from the left.
    tween::value(gameObject(), {.from = 0, .to = 0.9f, .time = 0.5f,
                                .onUpdate = callValue(this, &BonusSpinnerPop::ChangeAlpha)});
    if (popup)
        tween::moveFrom(*popup, {.x = -1000, .time = 0.5f, .ease = Ease::InBounce, .space = Space::Local,
                                 .onComplete = call(this, &BonusSpinnerPop::showButtons)});
    for (auto& b : Buttons)
        if (b) b->transform().setLocalScale({0, 0, 0});
    if (storedBonusShared() == 1) {
        if (shareTxt) shareTxt->setText("Share");
        if (coinImgInShare) coinImgInShare->hide();
    } else {
        if (shareTxt) shareTxt->setText("Share +       500");
        if (coinImgInShare) coinImgInShare->show();
    }
}

void BonusSpinnerPop::ChangeAlpha(float value) {
    if (!blackBG) return;
    if (auto* image = blackBG->getComponent<UIImage>()) image->setColor({0, 0, 0, value});
}

void BonusSpinnerPop::showButtons() {
    Log::info("RatePop showButtons");
    for (std::size_t i = 0; i < Buttons.size(); ++i) {
        if (!Buttons[i]) continue;
        GameObject& button = Buttons[i]->gameObject();
        // Full size has to be set first: open() left the scale at 0, and scaleFrom grows towards
        // the scale the button has now. The delay follows the slot number, so slot 2 starts after
        // 0.2 s even when an earlier slot is empty.
        button.transform().setLocalScale({1, 1, 1});
        tween::scaleFrom(button, {.x = 0, .y = 0, .time = 0.3f, .delay = float(i) * 0.1f,
                                  .ease = Ease::Spring});
    }
}

void BonusSpinnerPop::close() {
    gameObject().hide();
    gamePlayHandler* controller = gamePlayHandler::Instance;
    if (!controller) return;
    // When this result is due for the shop, the shop takes over the popup state.
    if (!controller->checkToOpenUpgradePop()) controller->makePopOpenFalse();
}

void BonusSpinnerPop::okClick() { close(); }

bool BonusSpinnerPop::onBack() {
    okClick();
    return true;
}

void BonusSpinnerPop::shareClick() {
    Log::info("shareClick");
    play(InGameSounds::RestBtn);
}
