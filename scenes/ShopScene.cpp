// The spinner shop of the game scene: the shop page with its header (back, coins, video bonus),
// the scrolling list of the 30 spinners with their turning 3D models, and the unlock-all footer.
#include <algorithm>
#include <string>

#include "assets/Assets.h"
#include "platform/Format.h"
#include "platform/ScrollView.h"
#include "play/gamePlayHandler.h"
#include "play/loopRotate.h"
#include "scenes/InGameParts.h"
#include "scenes/SceneKit.h"
#include "screens/spinnerUnlockCheck.h"
#include "screens/upgradePage.h"
#include "screens/upgradePopScrollViewPage.h"
#include "spinner/spinCheck.h"

namespace {

// Layout of the page (canvas pixels, origin at the centre, y up).
constexpr float kHeaderHeight = 250;   // 640 down to 390
constexpr float kFooterHeight = 170;   // -640 up to -470
constexpr float kListTop = 640 - kHeaderHeight;
constexpr float kListBottom = -640 + kFooterHeight;
constexpr float kListHeight = kListTop - kListBottom;
constexpr float kEntrySpacing = 250;
constexpr float kListPadding = 16;
constexpr float kModelX = -180;   // the model's holder within its entry
constexpr float kButtonsX = 130;  // the buy/select buttons and the texts within an entry
constexpr float kModelScale = 0.52f;

const Color kPageColour{0.17f, 0.11f, 0.34f};
const Color kBarColour{0.26f, 0.16f, 0.52f};
const Color kCardColour{0.98f, 0.97f, 1.0f};
const Color kInkColour{0.22f, 0.16f, 0.38f};
const Color kMutedInk{0.52f, 0.47f, 0.66f};

// A soft shadow strip along a bar's edge, fading away from it.
void edgeShadow(GameObject* bar, float y, bool below) {
    GameObject* s = kit::imageObject("shadow", bar, {0, y, 0}, assets::texture("gradient"), {720, 26},
                                     Color{0.05f, 0.02f, 0.12f, 0.45f});
    if (!below) s->transform().setLocalEulerAngles({0, 0, 180});
}

// A glossy pill button with a centred white label; returns the button's hit area.
HitArea& pillButton(GameObject* o, const std::string& texture, Vec2 size) {
    kit::image(o, assets::texture(texture), size);
    return kit::hitArea(o, size);
}

struct Entry {
    spinnerUnlockCheck* check;
    GameObject* holder;
};

Entry buildEntry(GameObject* content, int k, const gamePlayHandler* controller) {
    int slot = k - 1;
    GameObject* entry = kit::object("entry" + toText(k), content, {0, -kEntrySpacing * float(k - 1), 0});
    kit::image(entry, assets::texture("panel"), {700, 262}, kCardColour);

    // The pedestal the model turns on.
    kit::imageObject("pedestal", entry, {kModelX, 0, 0}, assets::texture("circle"), {196, 196},
                     Color{0.90f, 0.87f, 1.0f});
    kit::imageObject("pedestalRing", entry, {kModelX, 0, 0}, assets::texture("ring"), {204, 204},
                     Color{0.70f, 0.62f, 0.95f});
    GameObject* holder = kit::object("holder", entry, {kModelX, 0, 0});

    const assets::SpinnerDesign& design = assets::spinnerDesign(slot);
    kit::labelObject("name", entry, {kButtonsX, 62, 0}, design.name, 34, {330, 48}, kInkColour);
    kit::labelObject("number", entry, {kButtonsX, 22, 0}, "No. " + toText(k), 24, {330, 34},
                     kMutedInk);

    GameObject* buy = kit::object("BuyBtn", entry, {kButtonsX, -56, 0});
    HitArea& buyArea = pillButton(buy, "button_green", {250, 96});
    std::string price = controller && slot < int(controller->spinnerPrices.size())
                            ? toText(controller->spinnerPrices[std::size_t(slot)])
                            : "";
    // The price is the first label on the button.
    kit::labelObject("price", buy, {30, 2, 0}, price, 37, {160, 60});
    kit::imageObject("coin", buy, {-76, 2, 0}, assets::texture("coin"), {54, 54});

    GameObject* select = kit::object("SelectBtn", entry, {kButtonsX, -56, 0});
    HitArea& selectArea = pillButton(select, "button_blue", {250, 96});
    kit::labelObject("label", select, {0, 2, 0}, "SELECT", 36, {220, 60});

    // A gift not yet seen here: a tilted NEW tag over the pedestal's corner, above the model.
    GameObject* mark = kit::imageObject("newMark", entry, {kModelX - 80, 88, 0},
                                        assets::texture("button_pink"), {116, 50});
    mark->transform().setLocalEulerAngles({0, 0, 12});
    kit::labelObject("label", mark, {0, 1, 0}, "NEW", 28, {100, 40});
    mark->hide();

    // The entry's names carry its spinner number: "spinnerUnlockCheck[3].BuyBtn".
    auto& check = KIT_COMPONENT_INSTANCE(entry, spinnerUnlockCheck, k);
    check.index = k;
    KIT_WIRE_INSTANCE(check, k, spinnerUnlockCheck::BuyBtn, buy);
    KIT_WIRE_INSTANCE(check, k, spinnerUnlockCheck::SelectBtn, select);
    KIT_WIRE_INSTANCE(check, k, spinnerUnlockCheck::newMark, mark);
    KIT_ON_CLICK_INSTANCE(buyArea, check, k, spinnerUnlockCheck::buySpinner);
    KIT_ON_CLICK_INSTANCE(selectArea, check, k, spinnerUnlockCheck::selectSpinner);
    return {&check, holder};
}

}  // namespace

void buildShop(InGameParts& parts) {
    GameObject* layer = parts.popupLayer ? parts.popupLayer : parts.canvas;
    int count = std::max(1, parts.spinnerCount);

    GameObject* pageObj = kit::object("upgradePage", layer);
    // The page covers the whole screen and takes every press that misses its own buttons.
    kit::image(pageObj, assets::texture("white"), {720, 1280}, kPageColour);
    kit::hitArea(pageObj, {720, 1280});
    kit::imageObject("vignette", pageObj, {0, 0, 0}, assets::texture("vignette"), {720, 1280},
                     Color{1, 1, 1, 0.55f});

    // The list page: the light behind the models, and the models until their first showing puts
    // them under their holders.
    GameObject* listPageObj = kit::object("upgradePopScrollViewPage", pageObj);
    GameObject* light = kit::object("pointLight", listPageObj, {0, (kListTop + kListBottom) / 2, 0});
    kit::image(light, assets::texture("glow"), {980, 980}, Color{0.55f, 0.42f, 1.0f, 0.30f},
               BlendMode::Additive);
    auto& listPage = KIT_COMPONENT(listPageObj, upgradePopScrollViewPage);
    KIT_WIRE(listPage, upgradePopScrollViewPage::pointLightObj, light);

    // The scrolling list of entries, between the header and the footer.
    GameObject* listObj = kit::object("shopList", pageObj, {0, (kListTop + kListBottom) / 2, 0});
    kit::hitArea(listObj, {720, kListHeight});
    GameObject* content = kit::object("content", listObj);
    auto& list = listObj->addComponent<ScrollView>();
    list.content = content;
    list.viewport = {720, kListHeight};
    list.entryHeight = kEntrySpacing;
    list.padding = kListPadding;
    // The first entry starts at the top of the list.
    content->transform().setLocalPosition({0, kListHeight / 2 - kListPadding - kEntrySpacing / 2, 0});

    const std::vector<int>& order = parts.spinner ? parts.spinner->newFidgetIndex : std::vector<int>{};
    for (int k = 1; k <= count; ++k) {
        Entry e = buildEntry(content, k, parts.controller);
        std::size_t i = std::size_t(k - 1);
        KIT_WIRE_BACK(listPage, upgradePopScrollViewPage::ScrollItemParent, e.holder);

        // Model i shows the spinner of the slot that newFidgetIndex sends it to, so that each
        // holder ends up with its own entry's spinner. It waits beside the list, level with its
        // holder across, until the first showing moves it in.
        int slot = i < order.size() ? std::clamp(order[i] - 1, 0, count - 1) : int(i);
        GameObject* model = kit::object("model" + toText(int(i)), listPageObj,
                                        {kModelX, -kEntrySpacing * float(i), 0});
        auto& mesh = model->addComponent<MeshRenderer>();
        mesh.mesh = assets::spinnerPreviewMesh(slot);
        model->transform().setLocalScale({kModelScale, kModelScale, kModelScale});
        model->transform().setLocalEulerAngles({-24, 0, 0});
        model->addComponent<loopRotate>().speed = 45;
        KIT_WIRE_BACK(listPage, upgradePopScrollViewPage::originalFidgets, model);
    }

    // Header: back, title and coins, then the video bonus; drawn over the list's top edge.
    GameObject* header = kit::object("header", pageObj, {0, 640 - kHeaderHeight / 2, 0});
    kit::image(header, assets::texture("white"), {720, kHeaderHeight}, kBarColour);
    kit::hitArea(header, {720, kHeaderHeight});
    edgeShadow(header, -kHeaderHeight / 2 - 13, true);
    kit::labelObject("title", header, {-40, 52, 0}, "SHOP", 50, {240, 70});

    GameObject* back = kit::object("backBtn", header, {-292, 52, 0});
    HitArea& backArea = pillButton(back, "round_button_pink", {104, 104});
    kit::imageObject("icon", back, {0, 2, 0}, assets::texture("icon_back"), {58, 58});

    GameObject* coins = kit::object("coinsObj", header, {208, 52, 0});
    kit::image(coins, assets::texture("button"), {250, 86}, Color{0.12f, 0.07f, 0.27f});
    kit::imageObject("coin", coins, {-88, 2, 0}, assets::texture("coin"), {66, 66});
    GameObject* coinsLabel = kit::labelObject("coinsTxt", coins, {22, 2, 0}, "0", 40, {170, 60});

    GameObject* video = kit::object("videoBtn", header, {0, -58, 0});
    HitArea& videoArea = pillButton(video, "button_orange", {560, 100});
    GameObject* videoInside = kit::object("videoInSideBtn", video, {-204, 2, 0});
    kit::image(videoInside, assets::texture("round_button_pink"), {78, 78});
    kit::imageObject("icon", videoInside, {2, 0, 0}, assets::texture("icon_video"), {46, 46});
    kit::labelObject("label", video, {-38, 2, 0}, "FREE COINS", 32, {240, 56});
    kit::imageObject("coin", video, {106, 2, 0}, assets::texture("coin"), {48, 48});
    GameObject* videoCoins =
        kit::labelObject("videoEarnCoinsTxt", video, {188, 2, 0}, "1.0 k", 34, {110, 56});

    // Footer: the unlock-all button, rising from below.
    GameObject* footer = kit::object("footer", pageObj, {0, -640 + kFooterHeight / 2, 0});
    kit::image(footer, assets::texture("white"), {720, kFooterHeight}, kBarColour);
    kit::hitArea(footer, {720, kFooterHeight});
    edgeShadow(footer, kFooterHeight / 2 + 13, false);
    GameObject* unlockAll = kit::object("unlockAllSpinnersBtn", footer, {0, 2, 0});
    HitArea& unlockArea = pillButton(unlockAll, "button_pink", {500, 108});
    kit::imageObject("icon", unlockAll, {-160, 2, 0}, assets::texture("icon_lock"), {54, 54});
    kit::labelObject("label", unlockAll, {28, 2, 0}, "NEXT SPINNER", 38, {340, 60});

    auto& page = KIT_COMPONENT(pageObj, upgradePage);
    KIT_WIRE(page, upgradePage::coinsTxt, coinsLabel);
    KIT_WIRE(page, upgradePage::coinsObj, coins);
    KIT_WIRE(page, upgradePage::backBtn, back);
    KIT_WIRE(page, upgradePage::videoBtn, video);
    KIT_WIRE(page, upgradePage::videoInSideBtn, videoInside);
    KIT_WIRE(page, upgradePage::unlockAllSpinnersBtn, unlockAll);
    KIT_WIRE(page, upgradePage::videoEarnCoinsTxt, videoCoins);
    page.spinnerList = &list;
    page.notice = kit::toastStyle(-330);  // just above the footer
    KIT_ON_CLICK(backArea, page, upgradePage::close);
    KIT_ON_CLICK(videoArea, page, upgradePage::watchVideoClick);
    KIT_ON_CLICK(unlockArea, page, upgradePage::unlockAllSpinsClick);
}
