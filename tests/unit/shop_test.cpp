// What the runner cannot see of the shop and the gift popup: the scroll list's drag, glide and
// rubber band, taps versus drags on buttons inside it, the spinner models' holders, and the
// gift popup's button delays.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/ScrollView.h"
#include "platform/UI.h"
#include "screens/BonusSpinnerPop.h"
#include "screens/upgradePopScrollViewPage.h"
#include "spinner/spinCheck.h"

namespace {

// Screen y of a canvas y (the pointer's origin is the bottom-left corner).
float screenY(float canvasY) { return canvasY + 640; }

// A list of `count` entries 100 high in a 400-high viewport centred on the canvas, each entry a
// button that counts its clicks.
class ScrollViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameObject* view = GameObject::create("list");
        view->addComponent<HitArea>().size = {720, 400};
        content = GameObject::create("content", view);
        content->transform().setLocalPosition({0, 150, 0});  // entry 0 at the top
        for (int i = 0; i < count; ++i) {
            GameObject* e = GameObject::create("entry" + std::to_string(i), content);
            e->transform().setLocalPosition({0, -100.0f * float(i), 0});
            auto& b = e->addComponent<HitArea>();
            b.size = {600, 90};
            b.click.add("entry.click", [this, i] { clicks.push_back(i); });
            entries.push_back(e);
        }
        list = &view->addComponent<ScrollView>();
        list->content = content;
        list->viewport = {720, 400};
        list->entryHeight = 100;
        steps(1);
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) engine.step();
    }
    // Presses at canvas y `from`, moves `by` in `frames` equal steps (one per frame), releases.
    void swipe(float from, float by, int frames, bool release = true) {
        engine.pointerDown(360, screenY(from));
        steps(1);
        for (int f = 1; f <= frames; ++f) {
            engine.pointerMove(360, screenY(from + by * float(f) / float(frames)));
            steps(1);
        }
        if (release) {
            engine.pointerUp();
            steps(1);
        }
    }

    Engine engine;
    static constexpr int count = 10;  // 1000 of content in 400 of view: scrolls 0 to 600
    GameObject* content = nullptr;
    ScrollView* list = nullptr;
    std::vector<GameObject*> entries;
    std::vector<int> clicks;
};

TEST_F(ScrollViewTest, RangeRunsFromTheFirstEntryAtTheTopToTheLastAtTheBottom) {
    EXPECT_FLOAT_EQ(list->scroll(), 0);
    EXPECT_FLOAT_EQ(list->maxScroll(), 600);
    list->scrollTo(600);
    EXPECT_FLOAT_EQ(content->transform().localPosition().y, 750);
}

TEST_F(ScrollViewTest, EntriesOutsideTheViewAreHiddenAndComeBackWhenScrolledIn) {
    // View spans -200..200: entries 0..3 (150..-150) are in, 4 (-250, reaching -200) is not.
    for (int i = 0; i < count; ++i) EXPECT_EQ(entries[i]->activeSelf(), i <= 3) << i;
    list->scrollTo(600);
    for (int i = 0; i < count; ++i) EXPECT_EQ(entries[i]->activeSelf(), i >= 6) << i;
}

TEST_F(ScrollViewTest, AnEntryTheGameHidItselfStaysHidden) {
    entries[1]->hide();
    list->scrollTo(600);
    list->scrollTo(0);
    EXPECT_FALSE(entries[1]->activeSelf());
    EXPECT_TRUE(entries[2]->activeSelf());
}

TEST_F(ScrollViewTest, DragMovesTheContentWithThePointerOnceThePressHasLeftTheSlop) {
    // 20 frames of 10 px up: the drag begins at the 20 px step (beyond 12), then follows 1:1.
    swipe(0, 200, 20, false);
    EXPECT_NEAR(list->scroll(), 180, 0.01);
    EXPECT_TRUE(list->dragging());
}

TEST_F(ScrollViewTest, FlingGlidesOnSlowsDownAndStops) {
    swipe(0, 150, 5);  // fast: 30 px a frame
    float atRelease = list->scroll();
    float v0 = list->velocity();
    EXPECT_GT(v0, 500);
    steps(10);
    float v1 = list->velocity();
    EXPECT_GT(list->scroll(), atRelease);
    EXPECT_GT(v1, 0);
    EXPECT_LT(v1, v0);
    steps(600);
    EXPECT_FLOAT_EQ(list->velocity(), 0);
    float rest = list->scroll();
    steps(30);
    EXPECT_FLOAT_EQ(list->scroll(), rest);
    EXPECT_GE(rest, 0);
    EXPECT_LE(rest, list->maxScroll());
}

TEST_F(ScrollViewTest, PastEitherEndTheListStretchesLessThanTheDragAndSpringsBackExactly) {
    struct Case {
        float startAt, by;
        float end;
    } cases[] = {{0, -300, 0}, {600, 300, 600}};
    for (auto& c : cases) {
        list->scrollTo(c.startAt);
        swipe(0, c.by, 10, false);
        float stretch = std::abs(list->scroll() - c.end);
        EXPECT_GT(stretch, 20) << c.end;
        EXPECT_LT(stretch, 0.8f * (std::abs(c.by) - 20)) << c.end;  // less than the pointer moved
        engine.pointerUp();
        steps(120);
        EXPECT_FLOAT_EQ(list->scroll(), c.end);
        EXPECT_FLOAT_EQ(list->velocity(), 0);
    }
}

TEST_F(ScrollViewTest, AFlingIntoAnEndOvershootsALittleAndSettlesOnIt) {
    list->scrollTo(500);
    swipe(0, 200, 4);  // 50 px a frame toward the bottom end
    float most = list->scroll();
    for (int f = 0; f < 180; ++f) {
        steps(1);
        most = std::max(most, list->scroll());
    }
    EXPECT_GT(most, 600);
    EXPECT_LT(most, 800);
    EXPECT_FLOAT_EQ(list->scroll(), 600);
}

TEST_F(ScrollViewTest, ATapOnAnEntryClicksItAndADragFromItScrollsWithoutClicking) {
    struct Case {
        float move;  // pointer travel between press and release
        bool clicks;
        bool scrolls;
    } cases[] = {{0, true, false}, {8, true, false}, {40, false, true}};
    for (auto& c : cases) {
        clicks.clear();
        list->scrollTo(0);
        // Entry 1 sits at canvas y 50.
        engine.pointerDown(360, screenY(50));
        steps(1);
        engine.pointerMove(360, screenY(50 + c.move / 2));
        steps(1);
        engine.pointerMove(360, screenY(50 + c.move));
        steps(1);
        engine.pointerMove(360, screenY(50));  // back over the entry: still a drag if it went far
        steps(1);
        engine.pointerUp();
        steps(1);
        EXPECT_EQ(clicks, c.clicks ? std::vector<int>{1} : std::vector<int>{}) << c.move;
        if (!c.scrolls) {
            EXPECT_FLOAT_EQ(list->scroll(), 0) << c.move;
        }
    }
}

TEST_F(ScrollViewTest, DragGoesOnAfterThePressedEntryHasScrolledOutOfSight) {
    // Entry 0 (at 150) is pressed and dragged up by 300: it leaves the view and is hidden.
    swipe(150, 300, 30, false);
    EXPECT_FALSE(entries[0]->activeSelf());
    EXPECT_TRUE(list->dragging());
    EXPECT_NEAR(list->scroll(), 280, 0.01);
    engine.pointerUp();
    steps(1);
    EXPECT_TRUE(clicks.empty());
}

// ---- the list page's models --------------------------------------------------------------

TEST(ShopModels, EachModelGoesUnderTheHolderItsSpinnerSlotNamesKeepingXAndZ) {
    Engine engine;
    spinCheck spinner;  // only its slot order is read
    spinner.newFidgetIndex = {3, 1, 2};
    spinCheck::Instance = &spinner;

    GameObject* list = GameObject::create("list");
    std::vector<GameObject*> holders;
    for (int h = 0; h < 3; ++h) {
        holders.push_back(GameObject::create("holder" + std::to_string(h), list));
        holders.back()->transform().setLocalPosition({-180, -250.0f * float(h), 0});
    }
    GameObject* pageObj = GameObject::create("page");
    std::vector<GameObject*> models;
    for (int i = 0; i < 3; ++i) {
        models.push_back(GameObject::create("model" + std::to_string(i), pageObj));
        models.back()->transform().setLocalPosition({-170.0f + float(i), 40.0f * float(i), 5});
    }
    auto& page = pageObj->addComponent<upgradePopScrollViewPage>();
    for (int i = 0; i < 3; ++i) {
        page.originalFidgets.push_back(models[i]);
        page.ScrollItemParent.push_back(holders[i]);
    }
    // Loaded when added: it registers and hides itself.
    EXPECT_EQ(upgradePopScrollViewPage::Instance, &page);
    EXPECT_FALSE(pageObj->activeSelf());
    engine.step();
    EXPECT_EQ(models[0]->parent(), pageObj);  // nothing moves before the first showing

    page.open();
    engine.step();
    int expectedHolder[] = {2, 0, 1};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(models[i]->parent(), holders[expectedHolder[i]]) << i;
        Vec3 p = models[i]->transform().localPosition();
        EXPECT_FLOAT_EQ(p.x, 10.0f + float(i)) << i;  // -170 + i in the scene, holder at -180
        EXPECT_FLOAT_EQ(p.y, 0) << i;
        EXPECT_FLOAT_EQ(p.z, 5) << i;
    }
    page.close();
    page.open();
    engine.step();
    EXPECT_EQ(models[0]->parent(), holders[2]);  // once per scene load
    spinCheck::Instance = nullptr;
}

// ---- the gift popup's buttons ------------------------------------------------------------

TEST(GiftPopupButtons, GrowInOneAfterAnotherATenthOfASecondApart) {
    Engine engine;
    GameObject* pop = GameObject::create("pop");
    auto& popup = pop->addComponent<BonusSpinnerPop>();
    std::vector<GameObject*> buttons;
    for (int i = 0; i < 3; ++i) {
        buttons.push_back(GameObject::create("b" + std::to_string(i), pop));
        popup.Buttons.push_back(&buttons.back()->addComponent<HitArea>());
        buttons.back()->transform().setLocalScale({0, 0, 0});
    }
    pop->show();  // it hid itself when loaded
    Log::take();
    popup.showButtons();
    auto lines = Log::take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "RatePop showButtons");

    auto grown = [&](int i) { return buttons[i]->transform().localScale().x > 0.001f; };
    // Frame by frame: button i starts growing after i * 0.1 s (6 frames per tenth).
    for (int frame = 1; frame <= 14; ++frame) {
        engine.step();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(grown(i), frame > 6 * i) << "frame " << frame << " button " << i;
    }
    for (auto* b : buttons) EXPECT_FLOAT_EQ(b->transform().localScale().z, 1);  // x and y only
    for (int f = 0; f < 30; ++f) engine.step();
    for (auto* b : buttons) {
        EXPECT_FLOAT_EQ(b->transform().localScale().x, 1);
        EXPECT_FLOAT_EQ(b->transform().localScale().y, 1);
    }
}

TEST(GiftPopupButtons, WithNoButtonsOnlyTheLogLineIsWritten) {
    Engine engine;
    GameObject* pop = GameObject::create("pop");
    auto& popup = pop->addComponent<BonusSpinnerPop>();
    Log::take();
    popup.showButtons();
    auto lines = Log::take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "RatePop showButtons");
}

TEST(GiftPopupBackdrop, DarkensToNinetyPercentBlackInHalfASecond) {
    Engine engine;
    GameObject* pop = GameObject::create("pop");
    GameObject* backdrop = GameObject::create("blackBG", pop);
    auto& image = backdrop->addComponent<UIImage>();
    image.setColor({1, 1, 1, 1});
    GameObject* panel = GameObject::create("popup", pop);
    auto& popup = pop->addComponent<BonusSpinnerPop>();
    popup.blackBG = backdrop;
    popup.popup = panel;
    spinCheck::isOpenAnyPopUp = false;

    popup.open();
    EXPECT_TRUE(spinCheck::isOpenAnyPopUp);
    EXPECT_TRUE(pop->activeSelf());
    EXPECT_EQ(image.color(), (Color{0, 0, 0, 0}));
    float last = 0;
    for (int frame = 1; frame <= 30; ++frame) {
        engine.step();
        Color c = image.color();
        EXPECT_EQ((Color{c.r, c.g, c.b}), (Color{0, 0, 0})) << frame;
        EXPECT_GT(c.a, last) << frame;
        EXPECT_LE(c.a, 0.9f) << frame;
        last = c.a;
    }
    EXPECT_FLOAT_EQ(image.color().a, 0.9f);
    engine.step();
    EXPECT_FLOAT_EQ(image.color().a, 0.9f);
}

}  // namespace
