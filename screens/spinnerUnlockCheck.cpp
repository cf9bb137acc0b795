#include "screens/spinnerUnlockCheck.h"

#include "audio/AudioClipManager.h"
#include "platform/Format.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Store.h"
#include "play/gamePlayHandler.h"
#include "screens/upgradePage.h"
#include "spinner/spinCheck.h"
#include "store/StoreManager.h"

namespace {

void play(InGameSounds id) {
    if (auto* sounds = AudioClipManager::Instance()) sounds->Play(id, 1);
}

void showOnly(const Ref<GameObject>& shown, const Ref<GameObject>& hidden) {
    if (hidden) hidden->hide();
    if (shown) shown->show();
}

std::string unlockKey(int index) { return "s" + toText(index); }
std::string newKey(int index) { return StoreManager::NewSpinner + toText(index); }

// Whether spinner `index` is owned ("true" under its key). A key holding a value of another kind
// (an edited or damaged save) counts as not owned, with a warning.
bool owned(int index) {
    std::string key = unlockKey(index);
    std::string value = Prefs::getString(key, "false");
    if (value == "false" && Prefs::hasKey(key) && Prefs::getString(key, "") != "false")
        Log::warning("stored " + key + " is not a spinner unlock; spinner " + toText(index) +
                     " counts as not owned");
    return value == "true";
}

// The price of spinner `index`, or null (and a warning) when the price list has none for it.
const int* priceOf(int index) {
    gamePlayHandler* controller = gamePlayHandler::Instance;
    if (!controller) return nullptr;
    if (index < 1 || index > int(controller->spinnerPrices.size())) {
        Log::warning("no price for spinner " + toText(index));
        return nullptr;
    }
    return &controller->spinnerPrices[std::size_t(index - 1)];
}

}  // namespace

void spinnerUnlockCheck::onShown() {
    // Only a shop that is open shows the mark to anyone.
    bool shopOpen = upgradePage::Instance && upgradePage::Instance->gameObject().activeInHierarchy();
    markShown_ = shopOpen && Prefs::getInt(newKey(index), 0) == 1;
    if (newMark) {
        if (markShown_)
            newMark->show();
        else
            newMark->hide();
    }
    if (index == 1 || owned(index)) {
        showSelect();
        return;
    }
    showOnly(BuyBtn, SelectBtn);
    if (!BuyBtn) return;
    if (const int* price = priceOf(index))
        if (Text* label = findLabel(*BuyBtn)) label->setText(toText(*price));
}

void spinnerUnlockCheck::onHidden() {
    if (!markShown_) return;
    markShown_ = false;
    Prefs::setInt(newKey(index), 0);
}

void spinnerUnlockCheck::showSelect() {
    showOnly(SelectBtn, BuyBtn);
    if (!SelectBtn) return;
    bool inUse = spinCheck::Instance && spinCheck::Instance->selectedSpinner == index - 1;
    if (Text* label = findLabel(*SelectBtn)) label->setText(inUse ? "IN USE" : "SELECT");
}

void spinnerUnlockCheck::buySpinner() {
    play(InGameSounds::CoinDeduct);  // also when the coins do not suffice
    int coins = StoreManager::GetCoins();
    const int* price = priceOf(index);
    if (price && coins >= *price) {
        // The coins and the spinner change hands together, or not at all.
        Prefs::transaction([&] {
            StoreManager::ReduceCoins(*price);
            Prefs::setString(unlockKey(index), "true");
        });
        showSelect();
        gamePlayHandler::Instance->displayCoins();
    }
    if (upgradePage::Instance && upgradePage::Instance->coinsTxt)
        upgradePage::Instance->coinsTxt->setText(toText(StoreManager::GetCoins()));
}

void spinnerUnlockCheck::selectSpinner() {
    play(InGameSounds::RestBtn);
    spinCheck* spinner = spinCheck::Instance;
    if (spinner) {
        spinner->selectedSpinner = index - 1;
        spinner->selectSpinner();
    }
    if (upgradePage::Instance) upgradePage::Instance->close();
    // Stored after the shop has closed.
    if (spinner) Prefs::setInt(StoreManager::SelectedSpinner, spinner->selectedSpinner);
}
