// The game scene "InGame": the spinners, the click trigger, the HUD, the play area and its
// buttons, the background pictures and their chooser, the tutorial hand, the 3D mode, the result
// page, the flying-coin template, the sound catalogue and the advertising facade. The shop and the
// gift popup are added by their own builders (scenes/InGameParts.h).
//
// Canvas coordinates: 720 x 1280, origin at the centre, y up. Drawing follows the hierarchy, so
// the order of the canvas's children is the order of the layers, back to front.
#include <cmath>
#include <cstdlib>
#include <string>

#include "ads/AdManager.h"
#include "assets/Assets.h"
#include "audio/AudioClipManager.h"
#include "audio/SoundIds.h"
#include "platform/Ads.h"
#include "platform/Format.h"
#include "platform/Physics2D.h"
#include "play/ObjectRotate.h"
#include "play/coinsAnim.h"
#include "play/gamePlayHandler.h"
#include "play/loopRotate.h"
#include "scenes/InGameParts.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"
#include "screens/ResultPage.h"
#include "screens/upgradePage.h"
#include "spinner/SpinnerSlot.h"
#include "spinner/soundTriggerCheck.h"
#include "spinner/spinCheck.h"

namespace {

// ---- the numbers the scene sets ---------------------------------------------------------------

constexpr int kSpinners = SpinnerSlot::kCount;  // slots 0..29
static_assert(assets::kSpinnerCount == SpinnerSlot::kCount, "a design for every spinner slot");
constexpr int kSpinLimit = 3;                      // pushes per throw
// The speedometer's full scale is the fastest spinner's top speed: 4900 / (5120 / 160) = 153,
// just the length of the bar, so a better spinner visibly fills more of it.
constexpr int kMaxSpeed = 5120;
// A drag's pixels to momentum: 0.006 per pixel of a 1080-pixel-wide phone is 0.009 per pixel
// of our 720-pixel-wide screen, so the same flick throws the spinner as hard.
constexpr float kSmoothFactor = 0.009f;
constexpr float kSpinnerScale = 1.2f;
constexpr Vec3 kSpinnerCentre{0, 40, 0};
constexpr int kBackgrounds = 6;
// The tutorial hand's fingertip: the swipe's height, the rest on the 3D button (at -274, 336) and
// on the 3D close button (at 298, 566); the hints' texts above the swipe.
constexpr float kHandSwipeY = -300;
constexpr Vec3 kHand3DButtonRest{-236, 366, 0};
constexpr Vec3 kHand3DCloseRest{285, 550, 0};
constexpr float kHintTextY = -236;

// Spinner number k costs entry k - 1; spinner 1 is free (150 x (k - 1)^1.5, to the nearest 50).
const std::vector<int> kSpinnerPrices = {
    0,     150,   400,   800,   1200,  1700,  2200,  2800,  3400,  4050,
    4750,  5450,  6250,  7050,  7850,  8700,  9600,  10500, 11450, 12400,
    13400, 14450, 15500, 16550, 17650, 18750, 19900, 21050, 22200, 23450};

// Palette of the HUD.
constexpr Color kInk{1, 1, 1, 1};
constexpr Color kSoftInk{0.78f, 0.84f, 1.0f, 0.85f};
constexpr Color kGold{1.0f, 0.83f, 0.3f, 1};
constexpr Color kPanelTint{1, 1, 1, 0.92f};

std::string packageName() {
    const char* p = std::getenv("TWIRL_PACKAGE_NAME");
    return p && *p ? p : "org.twirl.game";
}

// ---- small builders ---------------------------------------------------------------------------

GameObject* picture(const std::string& name, GameObject* parent, Vec3 pos, const char* tex,
                    Vec2 size, Color color = Color::white(), BlendMode blend = BlendMode::Alpha) {
    GameObject* o = kit::object(name, parent, pos);
    kit::image(o, assets::texture(tex), size, color, blend);
    return o;
}

GameObject* text(const std::string& name, GameObject* parent, Vec3 pos, const std::string& s,
                 float fontSize, Vec2 box, Color color = kInk, TextAlign align = TextAlign::Center) {
    return kit::labelObject(name, parent, pos, s, fontSize, box, color, align);
}

// A glossy round button with a white glyph; its hit area is the disc's box.
GameObject* roundButton(const std::string& name, GameObject* parent, Vec3 pos, const char* face,
                        const char* icon, float size) {
    GameObject* b = picture(name, parent, pos, face, {size, size});
    picture(name + "Icon", b, {0, 2, 0}, icon, {size * 0.56f, size * 0.56f});
    kit::hitArea(b, {size, size});
    return b;
}

// A caption under a round button.
void caption(GameObject* button, const std::string& s, float below) {
    text(button->name() + "Caption", button, {0, -below, 0}, s, 22, {160, 30}, kSoftInk);
}

// ---- the spinners -----------------------------------------------------------------------------

// One spinner: the solid body, child 0 the colour glow, child 1 the white tint, then one small
// collider per lobe, tagged "spinner", that passes the click trigger as the spinner turns.
GameObject* buildSpinner(int slot, GameObject* parent) {
    const assets::SpinnerDesign& d = assets::spinnerDesign(slot);
    GameObject* s = kit::object(std::string("Spinner") + std::to_string(slot + 1) + " " + d.name,
                                parent);
    s->transform().setLocalScale({kSpinnerScale, kSpinnerScale, kSpinnerScale});
    auto& body = s->addComponent<MeshRenderer>();
    body.mesh = assets::spinnerMesh(slot);

    // The glow starts invisible (alpha below zero at rest) and rises with the speed.
    GameObject* colour = picture("ColourGlow", s, {0, 0, 0}, "ring_glow",
                                 {d.radius * 2.7f, d.radius * 2.7f}, d.glow, BlendMode::Additive);
    colour->getComponent<UIImage>()->setColor({d.glow.r, d.glow.g, d.glow.b, -0.2f});
    colour->getComponent<UIImage>()->round = true;

    GameObject* tint = kit::object("WhiteTint", s);
    auto& tintImg = kit::image(tint, assets::texture("glow"), {d.radius * 2.2f, d.radius * 2.2f},
                               Color::white(), BlendMode::Additive);
    tintImg.material.drawColorProperty = "_TintColor";
    tintImg.material.setColor("_TintColor", {1, 1, 1, 0});
    tintImg.round = true;

    int lobe = 0;
    for (const Vec3& c : assets::spinnerLobeCentres(slot)) {
        GameObject* l = kit::object("Lobe" + std::to_string(lobe++), s, c);
        l->setTag("spinner");
        auto& col = l->addComponent<Collider2D>();
        col.shape = Collider2D::Shape::Circle;
        col.radius = 4;
    }
    return s;
}

// ---- the HUD ------------------------------------------------------------------------------------

struct Hud {
    GameObject* coinImg;
};

void buildTopBar(GameObject* canvas, gamePlayHandler& h) {
    GameObject* bar = kit::object("TopBar", canvas);
    // The coin pill, top left.
    picture("CoinPill", bar, {-205, 585, 0}, "panel_dark", {270, 84}, {1, 1, 1, 0.85f});
    GameObject* coins = text("Coins", bar, {-175, 585, 0}, "0", 40, {180, 60}, kGold, TextAlign::Left);
    KIT_WIRE(h, gamePlayHandler::coinsTxt, coins);

    // Spins of this throw, big, with the total under them.
    text("SpinsCaption", bar, {0, 505, 0}, "SPINS", 26, {200, 36}, kSoftInk);
    GameObject* spins = text("Spins", bar, {0, 440, 0}, "0", 104, {360, 110}, kInk);
    KIT_WIRE(h, gamePlayHandler::spinsTxt, spins);
    picture("TotalPill", bar, {0, 362, 0}, "panel_dark", {250, 58}, {1, 1, 1, 0.7f});
    text("TotalCaption", bar, {-50, 362, 0}, "TOTAL", 22, {110, 30}, kSoftInk, TextAlign::Right);
    GameObject* total = text("TotalSpins", bar, {85, 362, 0}, "0", 30, {150, 40}, kInk, TextAlign::Left);
    KIT_WIRE(h, gamePlayHandler::totalSpinsTxt, total);
}

// The coin icon is a direct child of the canvas so the flying coins (also its children) land on
// it; they aim 25 right and 20 below its position, so the picture sits there too.
GameObject* buildCoinIcon(GameObject* canvas) {
    GameObject* coinImg = kit::object("CoinIcon", canvas, {-318, 605, 0});
    picture("Picture", coinImg, {25, -20, 0}, "coin", {62, 62});
    return coinImg;
}

// The speedometer: a bar whose parent space puts the needle's rest at x = 170. The bar runs
// from 162 to 322, so the fill (arrowPosX / 160 + 0.05 of it) always ends at the needle.
void buildSpeedometer(GameObject* canvas, gamePlayHandler& h) {
    GameObject* panel = picture("SpeedPanel", canvas, {0, -548, 0}, "panel_dark", {680, 170},
                                {1, 1, 1, 0.85f});
    GameObject* speed = text("Speed", panel, {-20, 36, 0}, "0 MPH", 44, {360, 56}, kInk, TextAlign::Left);
    KIT_WIRE(h, gamePlayHandler::speedTxt, speed);
    picture("SpeedIcon", panel, {-250, 36, 0}, "speedometer", {66, 66});

    constexpr float kBarScale = 2.6f;
    GameObject* meter = kit::object("Speedometer", panel, {-242 * kBarScale - 40, -28, 0});
    meter->transform().setLocalScale({kBarScale, kBarScale, 1});
    picture("Track", meter, {242, 0, 0}, "button_grey", {164, 14}, {0.55f, 0.6f, 0.75f, 0.9f});
    GameObject* fill = picture("Fill", meter, {242, 0, 0}, "button_orange", {160, 12});
    auto* fillImg = fill->getComponent<UIImage>();
    fillImg->fillMethod = FillMethod::Horizontal;
    fillImg->setFillAmount(0.05f);
    KIT_WIRE(h, gamePlayHandler::speedMeterFillerImg, fill);
    GameObject* needle = kit::object("Needle", meter, {170, 0, 0});
    picture("Glow", needle, {0, 0, 0}, "glow", {26, 26}, {1, 0.85f, 0.5f, 0.9f}, BlendMode::Additive);
    picture("Knob", needle, {0, 0, 0}, "circle", {11, 11}, Color::white());
    KIT_WIRE(h, gamePlayHandler::speedMeterArrowStick, needle);

    // Uses left in this throw, at the right end of the panel.
    picture("UsesBadge", panel, {262, 0, 0}, "round_button_blue", {112, 112});
    GameObject* uses = text("UsesLeft", panel, {262, 8, 0}, toText(kSpinLimit), 46, {100, 56}, kInk);
    KIT_WIRE(h, gamePlayHandler::spinUsesTxt, uses);
    text("UsesCaption", panel, {262, -30, 0}, "LEFT", 18, {100, 26}, kInk);
}


// ---- the result page --------------------------------------------------------------------------

// Rest positions suit the slide-ins: the page drops in from x = -1500, the video and collect
// buttons grow from nothing, the share, rate and post buttons rise from y = -700 (below the
// screen) into a row near the bottom, and the home button comes down from y = 900 (above it).
void buildResultPage(GameObject* page, ResultPage& r) {
    picture("Shade", page, {0, 0, 0}, "white", {720, 1280}, {0.02f, 0.03f, 0.09f, 0.82f});
    picture("Panel", page, {0, 70, 0}, "panel_dark", {640, 820}, {1, 1, 1, 0.97f});
    picture("Trophy", page, {0, 420, 0}, "icon_trophy", {96, 96}, kGold);
    GameObject* title = text("Title", page, {0, 345, 0}, "GREAT SPIN!", 48, {560, 64}, kInk);
    KIT_WIRE(r, ResultPage::headlineTxt, title);

    text("SpinsCaption", page, {0, 272, 0}, "SPINS THIS THROW", 24, {400, 34}, kSoftInk);
    GameObject* current = text("CurrentSpins", page, {0, 200, 0}, "0", 110, {420, 116}, kGold);
    KIT_WIRE(r, ResultPage::currentSpinsTxt, current);

    picture("TotalBox", page, {-140, 70, 0}, "panel", {240, 120}, {0.16f, 0.2f, 0.36f, 0.95f});
    text("TotalCaption", page, {-140, 100, 0}, "TOTAL", 22, {200, 30}, kSoftInk);
    GameObject* total = text("TotalSpins", page, {-140, 55, 0}, "0", 44, {220, 54}, kInk);
    KIT_WIRE(r, ResultPage::totalSpinsTxt, total);

    picture("BestBox", page, {140, 70, 0}, "panel", {240, 120}, {0.16f, 0.2f, 0.36f, 0.95f});
    text("BestCaption", page, {140, 100, 0}, "BEST", 22, {200, 30}, kSoftInk);
    GameObject* best = text("BestSpins", page, {140, 55, 0}, "0", 44, {220, 54}, kGold);
    KIT_WIRE(r, ResultPage::bestSpinsTxt, best);

    GameObject* rank = text("GlobalRank", page, {0, -10, 0}, "", 24, {500, 34}, kSoftInk);
    KIT_WIRE(r, ResultPage::GlobalRankTxt, rank);

    GameObject* collect = picture("Collect", page, {0, -90, 0}, "button_green", {400, 120});
    text("CollectLabel", collect, {-62, 4, 0}, "COLLECT", 38, {230, 56}, kInk);
    picture("CollectCoin", collect, {84, 2, 0}, "coin", {48, 48});
    GameObject* collectCoins =
        text("CollectCoins", collect, {162, 4, 0}, "0", 36, {100, 50}, kInk, TextAlign::Left);
    kit::hitArea(collect, {400, 120});
    KIT_ON_CLICK(*collect->getComponent<HitArea>(), r, ResultPage::collect);
    KIT_WIRE(r, ResultPage::collectBtn, collect);
    KIT_WIRE(r, ResultPage::collectCoinsTxt, collectCoins);

    GameObject* video = picture("WatchVideo", page, {0, -225, 0}, "button_orange", {360, 104});
    picture("VideoIcon", video, {-122, 2, 0}, "icon_video", {54, 54});
    GameObject* videoCoins = text("VideoCoins", video, {0, 4, 0}, "Get 1.0 k", 34, {190, 50}, kInk);
    picture("VideoCoin", video, {126, 2, 0}, "coin", {44, 44});
    kit::hitArea(video, {360, 104});
    KIT_ON_CLICK(*video->getComponent<HitArea>(), r, ResultPage::watchVideoToEarnCoins);
    KIT_WIRE(r, ResultPage::watchVideoBtn, video);
    KIT_WIRE(r, ResultPage::videoEarnCoinsTxt, videoCoins);

    // The share row: share saves a card of the throw and copies a line of text; rate opens the
    // store page. The third button (post) would only repeat share, so it stays out of the row.
    GameObject* share = roundButton("Share", page, {-110, -470, 0}, "round_button_blue", "icon_share", 104);
    caption(share, "SHARE", 70);
    KIT_ON_CLICK(*share->getComponent<HitArea>(), r, ResultPage::shareClick);
    r.shareCard = {assets::shareCard, kit::toastStyle(-345)};
    GameObject* rate = roundButton("Rate", page, {110, -470, 0}, "round_button_orange", "icon_rate", 104);
    caption(rate, "RATE", 70);
    KIT_ON_CLICK_DO(*rate->getComponent<HitArea>(), AdManager::RateUS, [] {
        if (AdManager* a = AdManager::Instance()) a->RateUS();
    });
    GameObject* post = roundButton("Post", page, {0, -470, 0}, "round_button_pink", "icon_gift", 104);
    caption(post, "POST", 70);
    post->hide();
    KIT_WIRE(r, ResultPage::fbshare, share);
    KIT_WIRE(r, ResultPage::rate, rate);
    KIT_WIRE(r, ResultPage::twitter, post);

    GameObject* home = roundButton("Home", page, {272, 560, 0}, "round_button_grey", "icon_home", 96);
    KIT_ON_CLICK(*home->getComponent<HitArea>(), r, ResultPage::homeClick);
    KIT_WIRE(r, ResultPage::homeBtn, home);
}

// ---- the scene ----------------------------------------------------------------------------------

}  // namespace

void buildInGameScene() {
    GameObject* root = kit::object("InGame", nullptr);
    GameObject* canvas = kit::object("Canvas", root);

    // ---- backgrounds: the chosen picture (its vignette is part of it) ----
    GameObject* backgrounds = kit::object("Backgrounds", canvas);
    std::vector<GameObject*> backGroundImgs;
    for (int i = 0; i < kBackgrounds; ++i) {
        std::string tex = "background" + std::to_string(i);
        backGroundImgs.push_back(picture("Background" + std::to_string(i), backgrounds, {0, 0, 0},
                                         tex.c_str(), {720, 1280}));
    }
    // A slow halo behind the spinner, so even a dark spinner stands out.
    GameObject* halo = picture("StageLight", canvas, kSpinnerCentre, "ring_glow", {520, 520},
                               {0.6f, 0.75f, 1.0f, 0.18f}, BlendMode::Additive);
    halo->addComponent<loopRotate>().speed = 6;
    halo->getComponent<UIImage>()->round = true;  // the turn shows in nothing but the cost

    // ---- the spinners (spinCheck sits on their holder, before the controller) ----
    GameObject* holder = kit::object("Spinners", canvas, kSpinnerCentre);
    std::vector<GameObject*> spinners;
    for (int slot = 0; slot < kSpinners; ++slot) spinners.push_back(buildSpinner(slot, holder));
    auto& spinner = KIT_COMPONENT(holder, spinCheck);

    // ---- the click trigger: the half-plane right of the spinner's centre. Each lobe is inside
    // for a little more than half a turn and outside for the rest, so even at 82 degrees a
    // frame it is seen inside and outside at least twice per turn: one click per passage. ----
    GameObject* trigger = kit::object("ClickTrigger", canvas, kSpinnerCentre);
    auto& area = trigger->addComponent<Collider2D>();
    area.shape = Collider2D::Shape::Box;
    area.isTrigger = true;
    area.size = {600, 1000};
    area.offset = {300, 0};
    auto& clicks = KIT_COMPONENT(trigger, soundTriggerCheck);
    for (int i = 0; i < 12; ++i) clicks.Sounds.push_back(assets::clip("click" + std::to_string(i)));

    // ---- the controller ----
    GameObject* controllerObj = kit::object("GamePlay", canvas);
    auto& h = KIT_COMPONENT(controllerObj, gamePlayHandler);
    KIT_WIRE(h, gamePlayHandler::canvasObj, canvas);
    for (GameObject* bg : backGroundImgs) KIT_WIRE_BACK(h, gamePlayHandler::backGroundImgs, bg);
    h.spinnerPrices = kSpinnerPrices;

    // ---- the HUD ----
    buildTopBar(canvas, h);
    buildSpeedometer(canvas, h);
    GameObject* coinImg = buildCoinIcon(canvas);
    KIT_WIRE(h, gamePlayHandler::coinImg, coinImg);

    // ---- the play area: the whole screen under the buttons; in 3D mode its drag turns the
    // spinner ----
    GameObject* playArea = kit::object("PlayArea", canvas);
    auto& playHit = kit::hitArea(playArea, {720, 1280});
    KIT_ON_DOWN(playHit, spinner, spinCheck::playAreaMouseDown);
    KIT_ON_UP(playHit, spinner, spinCheck::playAreaMouseUp);
    KIT_COMPONENT(playArea, ObjectRotate);
    KIT_WIRE(h, gamePlayHandler::playAreaObj, playArea);

    // ---- the HUD buttons over the play area ----
    GameObject* btns = kit::object("PlayAreaButtons", canvas);
    KIT_WIRE(h, gamePlayHandler::playAreaBtns, btns);

    // The 3D button sits where the pointing hint's fingertip rests (-260, 320).
    GameObject* b3d = roundButton("Button3D", btns, {-274, 336, 0}, "round_button_blue", "icon_3d", 112);
    caption(b3d, "3D VIEW", 74);
    auto& b3dHit = *b3d->getComponent<HitArea>();
    KIT_ON_DOWN(b3dHit, h, gamePlayHandler::button3DBtnDown);
    KIT_ON_UP(b3dHit, h, gamePlayHandler::button3DBtnUp);
    KIT_ON_CLICK(b3dHit, h, gamePlayHandler::button3DClick);
    KIT_WIRE(h, gamePlayHandler::btn3D, b3d);

    GameObject* bbg = roundButton("ButtonBG", btns, {-274, 180, 0}, "round_button_pink", "icon_bg", 112);
    caption(bbg, "SCENE", 74);
    auto& bbgHit = *bbg->getComponent<HitArea>();
    KIT_ON_DOWN(bbgHit, h, gamePlayHandler::buttonBGBtnDown);
    KIT_ON_UP(bbgHit, h, gamePlayHandler::buttonBGBtnUp);
    KIT_WIRE(h, gamePlayHandler::btnBG, bbg);

    GameObject* shop = roundButton("ButtonShop", btns, {274, 336, 0}, "round_button_green", "icon_shop", 112);
    caption(shop, "SHOP", 74);
    auto& shopHit = *shop->getComponent<HitArea>();
    KIT_ON_DOWN(shopHit, h, gamePlayHandler::buttonUpgradeBtnDown);
    KIT_ON_UP(shopHit, h, gamePlayHandler::buttonUpgradeUp);
    KIT_ON_CLICK_DO(shopHit, upgradePage::open, [] {
        if (upgradePage::Instance) upgradePage::Instance->open();
    });
    KIT_WIRE(h, gamePlayHandler::upgradeSpinnerBtn, shop);

    // ---- the background chooser: a row of previews that the scene button opens ----
    GameObject* chooser = kit::object("BackgroundChooser", canvas);
    for (int i = 0; i < kBackgrounds; ++i) {
        float x = -275 + 110 * float(i);
        GameObject* entry = picture("Choice" + std::to_string(i), chooser, {x, -300, 0}, "panel",
                                    {118, 204}, kPanelTint);
        std::string tex = "background" + std::to_string(i);
        picture("Preview", entry, {0, 0, 0}, tex.c_str(), {90, 160});
        auto& hit = kit::hitArea(entry, {104, 180});
        KIT_ON_CLICK_DO(hit, gamePlayHandler::BGBtnClick, [gh = &h, i] { gh->BGBtnClick(i); });
        KIT_WIRE_BACK(h, gamePlayHandler::bgs, entry);
    }

    // ---- 3D mode: the close button where the hint's fingertip rests (285, 550), and the hint ----
    GameObject* close3d = roundButton("Close3D", canvas, {298, 566, 0}, "round_button_orange", "icon_close", 100);
    KIT_ON_CLICK(*close3d->getComponent<HitArea>(), h, gamePlayHandler::makeCam3DDisable);
    KIT_WIRE(h, gamePlayHandler::btn3DClose, close3d);

    // The hints' texts sit between the spinner and the hand's swipe.
    GameObject* hint = kit::object("Help3D", canvas, {0, kHintTextY, 0});
    kit::image(hint, assets::texture("panel_dark"), {560, 84}, {1, 1, 1, 0.85f});
    kit::label(hint, "Drag to turn your spinner in 3D", 30, {540, 60}, kInk);
    KIT_WIRE(h, gamePlayHandler::help3DText, hint);
    GameObject* swipeHint = kit::object("SwipeHint", canvas, {0, kHintTextY, 0});
    kit::image(swipeHint, assets::texture("panel_dark"), {340, 76}, {1, 1, 1, 0.85f});
    kit::label(swipeHint, "Swipe to spin", 32, {320, 56}, kInk);
    swipeHint->hide();
    KIT_WIRE(h, gamePlayHandler::swipeHintTxt, swipeHint);

    // ---- the result page (built below), the hand over the HUD, then the popup layer: a hint
    // that a reset shows under a gift or the shop stays behind it ----
    GameObject* resultObj = kit::object("ResultPage", canvas);

    // The hand's hints, clear of the labels: the swipe passes between the spinner and the speed
    // panel; the pointing hand rests on the 3D button's upper right, so it covers neither its
    // caption nor the scene button below, and on the 3D close button.
    h.helpSwipeY = kHandSwipeY;
    h.help3DButtonRest = kHand3DButtonRest;
    h.help3DCloseRest = kHand3DCloseRest;
    GameObject* hand = kit::object("Hand", canvas, {-150, kHandSwipeY, 0});
    // The fingertip (pixel 58, 6 of the picture) is the hand's origin, so it turns about it.
    picture("Picture", hand, {6, -74, 0}, "hand", {128, 160});
    hand->hide();
    KIT_WIRE(h, gamePlayHandler::HandImg, hand);
    GameObject* popupLayer = kit::object("Popups", canvas);

    // ---- the flying-coin template, kept under a hidden holder so it never flies itself ----
    GameObject* templates = kit::object("Templates", root);
    templates->hide();
    GameObject* coin = picture("FlyingCoin", templates, {0, 0, 0}, "coin", {64, 64});
    coin->addComponent<coinsAnim>();
    KIT_WIRE(h, gamePlayHandler::coinEffectObj, coin);

    // ---- spinner wiring ----
    spinner.spinLimit = kSpinLimit;
    spinner.maxSpeed = kMaxSpeed;
    spinner.smoothFactor = kSmoothFactor;
    for (GameObject* s : spinners) {
        KIT_WIRE_BACK(spinner, spinCheck::fidgets, s);
        KIT_WIRE_BACK(spinner, spinCheck::originalFidgets, s);
    }
    for (int i = 0; i < kSpinners; ++i) spinner.newFidgetIndex.push_back(i + 1);

    // ---- the result page ----
    auto& result = KIT_COMPONENT(resultObj, ResultPage);
    buildResultPage(resultObj, result);

    // ---- the sound catalogue, laid out by the game's sound ids ----
    GameObject* soundsObj = kit::object("AudioClipManager", root);
    auto& sounds = KIT_COMPONENT(soundsObj, AudioClipManager);
    sounds.Sounds.resize(std::size_t(InGameSounds::Unlock) + 1);
    for (InGameSounds id : {InGameSounds::Button, InGameSounds::Swipe, InGameSounds::RestBtn,
                            InGameSounds::CoinEffect, InGameSounds::Result,
                            InGameSounds::MoneyCoinBtn, InGameSounds::BestScore,
                            InGameSounds::CoinScore1, InGameSounds::CoinScore2,
                            InGameSounds::CoinDeduct, InGameSounds::Unlock}) {
        static const char* const kNames[] = {"BG", "Button", "Swipe", "RestBtn", "", "", "", "", "",
                                             "", "", "", "CoinEffect", "Result", "MoneyCoinBtn",
                                             "BestScore", "CoinScore1", "CoinScore2", "CoinDeduct",
                                             "Unlock"};
        sounds.Sounds[std::size_t(id)] = assets::clip(kNames[int(id)]);
    }

    // ---- the advertising facade with the SDK's controller; the first facade of a run stays ----
    GameObject* adsObj = kit::object("AdManager", nullptr);
    adsObj->addComponent<AdsController>();
    KIT_COMPONENT(adsObj, AdManager).PackageName = packageName();

    // ---- the shop and the gift popup, on the popup layer ----
    InGameParts parts;
    parts.canvas = canvas;
    parts.root = root;
    parts.spinner = &spinner;
    parts.controller = &h;
    parts.result = &result;
    parts.sounds = &sounds;
    parts.popupLayer = popupLayer;
    parts.spinnerCount = kSpinners;
    buildShop(parts);
    buildGiftPopup(parts);
}
