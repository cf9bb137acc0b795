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

// Widths in characters (every code point one unit), so that the cases read as plain text.
float characters(const std::string& s) {
    float n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

TEST(Banner, DetailIsBrokenIntoLinesAtSpaces) {
    struct Case {
        std::string text;
        float width;
        std::size_t maxLines;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"", 10, 3, {}},
        {"short", 10, 3, {"short"}},
        {"one two three four", 9, 3, {"one two", "three", "four"}},
        {"exactly10c next", 10, 3, {"exactly10c", "next"}},
        {"two  spaces", 20, 3, {"two spaces"}},
        // A word wider than a line is shortened in the middle, its end kept.
        {"a /very/long/path/that/does/not/fit end", 10, 3, {"a", "/ve\u2026ot/fit", "end"}},
        // Too many lines: the path gives way as far as needed...
        {"folder /tmp/w24/a-rather-long-folder/more/levels/file cannot be made now", 24, 2,
         {"folder /tmp/\u2026levels/file", "cannot be made now"}},
        // ... and what no path can save is cut at the end of the last line, a word at a time.
        {"one two three four five six seven", 9, 2, {"one two", "three\u2026"}},
        {"alpha beta gamma delta epsilon", 11, 2, {"alpha beta", "gamma\u2026"}},
        {"alpha beta gammadeltaeps zeta", 11, 2, {"alpha beta", "gam\u2026eltaep\u2026"}},
    };
    for (const Case& c : cases) {
        const auto lines = Banner::wrap(c.text, c.width, c.maxLines, characters);
        EXPECT_EQ(lines, c.lines) << c.text;
        for (const std::string& line : lines) EXPECT_LE(characters(line), c.width) << line;
    }
}

TEST(Banner, AWordShortenedInTheMiddleKeepsMoreOfItsEnd) {
    struct Case {
        std::string word;
        std::size_t keep;
        std::string shortened;
    };
    const std::vector<Case> cases = {
        {"/home/player/progress.db", 100, "/home/player/progress.db"},
        {"/home/player/progress.db", 10, "/ho\u2026ess.db"},
        {"abcdef", 1, "\u2026"},
        {"\u00e9t\u00e9/\u00e9t\u00e9/\u00e9t\u00e9", 5, "\u00e9\u2026\u00e9t\u00e9"},  // whole letters
    };
    for (const Case& c : cases) {
        const std::string got = Banner::shortenMiddle(c.word, c.keep);
        EXPECT_EQ(got, c.shortened) << c.word;
        EXPECT_LE(characters(got), float(c.keep)) << c.word;
    }
}

}  // namespace
