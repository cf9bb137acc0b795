// The notice panel over every scene: drawn above each scene loaded after it, findable by the
// runner in each, gone after its time, and its detail broken into lines that fit.
#include <gtest/gtest.h>

#include "platform/Banner.h"
#include "platform/Engine.h"
#include "platform/Registry.h"

namespace {

void buildScene(const std::string& label) {
    GameObject* root = Engine::current().createObject(label, nullptr);
    Text& t = root->addComponent<Text>();
    t.setText(label);
}

TEST(Banner, StaysOnTopOfEverySceneUntilItsTimeIsUp) {
    Engine e;
    e.registerScene(0, "A", [] { buildScene("scene A"); });
    e.registerScene(1, "B", [] { buildScene("scene B"); });
    Banner::show("Progress cannot be saved", "The save file is read-only.", BannerStyle{}, 2);
    e.loadScene("A");
    e.step();
    for (const char* scene : {"B", "A"}) {
        SCOPED_TRACE(scene);
        e.loadScene(scene);
        e.step();
        DrawList list;
        e.buildDrawList(list);
        ASSERT_GE(list.commands.size(), 3u);
        // The scene's label first, the banner's panel and lines after it.
        std::vector<std::string> texts;
        for (auto& c : list.commands)
            if (c.kind == DrawCommand::Kind::Text) texts.push_back(c.text.text);
        ASSERT_GE(texts.size(), 3u);
        EXPECT_EQ(texts[0], std::string("scene ") + scene);
        EXPECT_EQ(texts[1], "Progress cannot be saved");
        EXPECT_EQ(texts[2], "The save file is read-only.");
        ASSERT_NE(Registry::find("Banner.headline"), nullptr);
        EXPECT_TRUE(Registry::find("Banner")->activeInHierarchy());
    }
    for (int i = 0; i < 120; ++i) e.step();
    EXPECT_FALSE(Registry::find("Banner")->activeInHierarchy());
    // Shown again, with new words, it stays for good.
    Banner::show("Saved", "", BannerStyle{});
    for (int i = 0; i < 600; ++i) e.step();
    EXPECT_TRUE(Registry::find("Banner")->activeInHierarchy());
    EXPECT_EQ(Banner::current()->headline->text(), "Saved");
}

std::vector<std::string> textsDrawn(Engine& e) {
    DrawList list;
    e.buildDrawList(list);
    std::vector<std::string> texts;
    for (auto& c : list.commands)
        if (c.kind == DrawCommand::Kind::Text && !c.text.text.empty()) texts.push_back(c.text.text);
    return texts;
}

// A banner for the rest of the run is read whole first, then keeps only its headline in a strip at
// the top edge, so it stays in sight without covering the scene's own labels; new words bring the
// whole banner back.
TEST(Banner, ALastingBannerSettlesIntoAStripAtTheTopEdge) {
    Engine e;
    e.registerScene(0, "A", [] { buildScene("scene A"); });
    e.loadScene("A");
    e.step();
    Banner& b = Banner::show("Progress cannot be saved", "The save file is read-only.", BannerStyle{});
    const int settleFrames = int(Banner::kSettleSeconds * 60);
    for (int i = 0; i < settleFrames - 2; ++i) e.step();
    EXPECT_FALSE(b.settled());
    EXPECT_EQ(textsDrawn(e), (std::vector<std::string>{"scene A", "Progress cannot be saved",
                                                       "The save file is read-only."}));
    for (int i = 0; i < 4; ++i) e.step();
    ASSERT_TRUE(b.settled());
    EXPECT_EQ(textsDrawn(e), (std::vector<std::string>{"scene A", "Progress cannot be saved"}));
    const float top = kLogicalHeight / 2.0f;
    const float y = b.gameObject().transform().localPosition().y;
    EXPECT_GT(y + b.panel->size.y / 2, top - 10);  // the strip's top at the edge, on screen
    EXPECT_LT(y + b.panel->size.y / 2, top + 1);
    EXPECT_LT(b.panel->size.y, 40);
    // It stays settled across a scene load, and shown for good.
    e.loadScene("A");
    for (int i = 0; i < 600; ++i) e.step();
    EXPECT_TRUE(b.gameObject().activeInHierarchy());
    EXPECT_TRUE(b.settled());
    // New words: whole again, where the style puts it.
    Banner::show("Progress cannot be saved", "The disk is full.", BannerStyle{});
    EXPECT_FALSE(b.settled());
    EXPECT_EQ(b.gameObject().transform().localPosition().y, BannerStyle{}.y);
    EXPECT_EQ(textsDrawn(e), (std::vector<std::string>{"scene A", "Progress cannot be saved", "The disk is full."}));
}

TEST(Banner, DetailIsBrokenIntoLinesAtSpaces) {
    struct Case {
        std::string text;
        std::size_t width;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"", 10, {}},
        {"short", 10, {"short"}},
        {"one two three four", 9, {"one two", "three", "four"}},
        {"exactly10c next", 10, {"exactly10c", "next"}},
        {"a /very/long/path/that/does/not/fit end", 10, {"a", "/very/long", "/path/that", "/does/not/", "fit end"}},
        {"two  spaces", 20, {"two spaces"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Banner::wrap(c.text, c.width), c.lines) << c.text;
}

}  // namespace
