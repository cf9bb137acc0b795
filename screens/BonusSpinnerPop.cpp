#include "screens/BonusSpinnerPop.h"

#include "audio/AudioClipManager.h"
#include "platform/Engine.h"
#include "platform/Format.h"
#include "platform/Log.h"
#include "platform/Store.h"
#include "platform/Tween.h"
#include "play/gamePlayHandler.h"
#include "spinner/spinCheck.h"
#include "store/StoreManager.h"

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
    if (v == 0 && Prefs::hasKey(key) && Prefs::getInt(key, -1) == -1)
        Log::warning("stored " + key + " is not a number; the share button offers its coins");
    return v;
}
constexpr int kShareBonus = 500;

// Pays the share bonus unless it was paid before: the coins and "bonusShared" = 1 in one commit,
// so a crash can neither pay it twice nor mark it paid without the coins.
bool payShareBonus() {
    bool paid = false;
    Prefs::transaction([&] {
        if (storedBonusShared() == 1) return;
        StoreManager::AddCoins(kShareBonus);
        Prefs::setInt("bonusShared", 1);
        paid = true;
    });
    return paid;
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
    showShareLabel();
}

void BonusSpinnerPop::showShareLabel() {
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
    // The picture the popup shows is the spinner being given.
    const int slot = spinner3 && spinner3->activeSelf() ? 2 : 1;
    // A browser's share sheet answers in a later frame, when the popup may be closed or the scene
    // gone: the payment stands on its own and only touches what is still there.
    sharePicture(shareCard.draw ? shareCard.draw(slot) : nullptr,
                 "I just won a new spinner in Twirl!", shareCard.notice,
                 [self = Ref<BonusSpinnerPop>(this)]() -> std::string {
                     if (!payShareBonus()) return "";
                     Log::info("share bonus paid: " + toText(kShareBonus) + " coins");
                     play(InGameSounds::MoneyCoinBtn);
                     if (gamePlayHandler::Instance) gamePlayHandler::Instance->displayCoins();
                     if (BonusSpinnerPop* pop = self.get()) pop->showShareLabel();
                     return "+" + toText(kShareBonus) + " coins.";
                 });
}
