// The notice panel as the window draws it: each line of a notice, read back from the frame in the
// game's own font, lies inside the panel's frame and below the one before it, whatever the path
// or the sentence it has to hold.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Runner.h"
#include "app/Setup.h"
#include "platform/Banner.h"
#include "platform/Engine.h"
#include "platform/backend/sdl/SdlPlatform.h"
#include "platform/backend/sdl/SdlTesting.h"
#include "scenes/SceneKit.h"

namespace {

// Bounds are inclusive pixel coordinates. They start inside out, so the first pixel fed through
// min and max sets all four sides at once, which is why testing maxX alone tells whether anything
// was found.
struct Box {
    int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
    bool empty() const { return maxX < 0; }
};

// Where two frames differ: the pixels of what one has and the other has not.
Box difference(const Image& with, const Image& without) {
    Box b;
    // The loop takes its size from the first image and reads the second at the same coordinates,
    // so both must come from the same renderer at the same size.
    for (int y = 0; y < with.height; ++y)
        for (int x = 0; x < with.width; ++x) {
            const std::uint8_t* p = with.pixel(x, y);
            const std::uint8_t* q = without.pixel(x, y);
            // The three colour differences are summed and alpha is left out. A shift of 8 in every
            // channel gives 24 and is still ignored, while 25 in a single channel counts.
            if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 24) {
                b.minX = std::min(b.minX, x);
                b.maxX = std::max(b.maxX, x);
                b.minY = std::min(b.minY, y);
                b.maxY = std::max(b.maxY, y);
            }
        }
    return b;
}

// Draws a banner into an offscreen software frame and measures where its text landed. A fatal
// failure in SetUp keeps the test body from running, so the helpers can use platform without
// checking it for null.
class NoticeOnScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        SdlOptions options;
        options.offscreen = true;
        options.renderer = SdlOptions::Renderer::Software;
        platform = SdlPlatform::create(options, why);
        ASSERT_TRUE(platform) << why;
        engine.setTextMeasure(createFontMeasure());
        // The scene's builder adds nothing, so the banner is drawn over an empty background.
        engine.registerScene(0, "Empty", [] {});
        engine.loadScene("Empty");
        engine.step();
    }

    // Draws the engine's present state without stepping it, so frames taken one after another
    // differ only by what the caller changed in between.
    Image frame() {
        DrawList list;
        engine.buildDrawList(list);
        platform->renderer().render(list);
        Image out;
        EXPECT_TRUE(sdltest::readFrame(*platform, out));
        return out;
    }

    // The labels of the banner that are drawn now, headline first.
    std::vector<Text*> labels(Banner& b) {
        std::vector<Text*> out;
        if (b.headline && b.headline->gameObject().activeInHierarchy()) out.push_back(b.headline.get());
        for (auto& d : b.detail) {
            if (d && d->gameObject().activeInHierarchy() && !d->text().empty()) out.push_back(d.get());
        }
        return out;
    }

    // Each label's drawn pixels, found by drawing it alone over the panel and the panel alone.
    std::vector<Box> drawnLines(Banner& b) {
        // The list is taken once, before any colour changes, so the boxes come back in the order
        // of labels() and callers can match them by index.
        const std::vector<Text*> all = labels(b);
        std::vector<Color> colours;
        for (Text* t : all) colours.push_back(t->color());
        // Labels are hidden by a fully transparent colour and not by deactivating them, so they
        // still count as shown for labels().
        for (Text* t : all) t->setColor({0, 0, 0, 0});
        const Image bare = frame();
        std::vector<Box> boxes;
        for (std::size_t i = 0; i < all.size(); ++i) {
            all[i]->setColor(colours[i]);
            boxes.push_back(difference(frame(), bare));
            all[i]->setColor({0, 0, 0, 0});
        }
        // The colours must be put back: a second call on the same banner would otherwise save the
        // transparent ones and find nothing drawn.
        for (std::size_t i = 0; i < all.size(); ++i) all[i]->setColor(colours[i]);
        return boxes;
    }

    // The inside of the panel's frame on the screen: the panel picture draws its frame a little
    // in from its edges (18 of its 256 texels), so text is kept inside that.
    Box insideFrame(Banner& b) {
        // A panel 512 wide gets an inset of 512 * 18 / 256 = 36 on each side. The banner is taken
        // to be centred across the screen, and its height is subtracted because positions grow
        // upwards while pixel rows grow downwards. The result is compared with frame pixels
        // directly, so one logical unit has to be one pixel.
        const float w = b.panel->size.x, h = b.panel->size.y;
        const float cx = kLogicalWidth / 2.0f;
        const float cy = kLogicalHeight / 2.0f - b.gameObject().transform().localPosition().y;
        const float inX = w * 18 / 256, inY = h * 18 / 256;
        return {int(cx - w / 2 + inX), int(cx + w / 2 - inX), int(cy - h / 2 + inY),
                int(cy + h / 2 - inY)};
    }

    void expectInside(Banner& b, const std::string& what) {
        const Box frameBox = insideFrame(b);
        const std::vector<Box> lines = drawnLines(b);
        ASSERT_FALSE(lines.empty()) << what;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const Box& l = lines[i];
            SCOPED_TRACE(what + ", line " + std::to_string(i) + ": " + labels(b)[i]->text());
            // An empty box would pass the four checks below, since its minX is huge and its maxX
            // is -1, so an undrawn line has to be caught here.
            ASSERT_FALSE(l.empty()) << "nothing drawn";
            EXPECT_GE(l.minX, frameBox.minX);
            EXPECT_LE(l.maxX, frameBox.maxX);
            EXPECT_GE(l.minY, frameBox.minY);
            EXPECT_LE(l.maxY, frameBox.maxY);
            // Bounds are inclusive, so strictly less means that two lines share no pixel row.
            if (i > 0) {
                EXPECT_LT(lines[i - 1].maxY, l.minY) << "over the line above";
            }
        }
    }

    std::unique_ptr<SdlPlatform> platform;
    Engine engine;
};

TEST_F(NoticeOnScreen, EveryLineStaysInsideThePanelWithLongPathsAndLongWords) {
    // The path has no spaces, so a wrap that breaks only between words finds no place to split it.
    const std::string longPath =
        "/home/a-player-with-a-long-name/.local/share/games-collection/twirl-saves-2027/"
        "backup-of-the-old-computer/really/deep/folder/structure/progress.db";
    struct Case {
        const char* what;
        BannerStyle style;
        std::string headline, detail;
        std::string mustShow;  // words that stay readable
    };
    const std::vector<Case> cases = {
        {"a plain file as the data folder", noticeStyle(), "Progress cannot be saved",
         "The data folder /tmp/twirl-check/plainfile cannot be made (Not a directory). Changes "
         "last until the game ends.",
         "Changes last until the game ends."},
        {"a long path", noticeStyle(), "Progress cannot be saved",
         "The data folder " + longPath + " cannot be made (Not a directory). Changes last until "
         "the game ends.",
         "progress.db"},
        {"a long headline and a damaged file", noticeStyle(), "Progress cannot be loaded or saved",
         "The save file progress.db is damaged (file is not a database) and cannot be moved aside "
         "(Permission denied) to " + longPath + ". This game starts from the beginning.",
         "The save file progress.db is damaged"},
        {"a short notice's records", kit::toastStyle(430), "YOUR RECORDS",
         "Best throw: 123456789 spins. All throws: 2147483647 spins.", "2147483647"},
    };
    for (const Case& c : cases) {
        Banner& b = Banner::show(c.headline, c.detail, c.style);
        engine.step();
        std::string shown;
        // The pieces are joined with a space, so a phrase wrapped over two lines is still found
        // whole. A word split in the middle would not be, which is why the long path is only asked
        // for its last part.
        for (auto& d : b.detail) shown += d->text() + " ";
        EXPECT_NE(shown.find(c.mustShow), std::string::npos) << c.what << ": " << shown;
        expectInside(b, c.what);
        // Settled into the strip at the top edge: the headline inside it.
        b.settle();
        // The panel's size and position are read afresh, and labels() drops whatever is inactive
        // by now, so only what the strip still shows is measured.
        expectInside(b, std::string(c.what) + ", settled");
    }
}

// F12 in a game that draws says where the picture went, as the share card does, or why there is
// none (the game plays on either way).
TEST(ScreenshotKey, TellsWhereThePictureWentOrWhyThereIsNone) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folders.
    const fs::path dir = fs::temp_directory_path() / ("twirl-f12-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path script = dir / "f12.twirl";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before runScript opens it.
    std::ofstream(script) << "start Menu\nframes 2\nkey F12\ntext Banner.headline\n"
                             "text Banner.detail[0]\ntext Banner.detail[1]\ntext Banner.detail[2]\n";
    struct Case {
        const char* what;
        bool folderIsAFile;
        std::string headline, starts, ends;
    };
    // Only the start and the end of each sentence are fixed, as the file name and the folder vary.
    // The second case needs the temporary directory to be under /tmp.
    for (const Case& c : {Case{"saved", false, "Screenshot saved", "As twirl-", ".png in the screenshots folder."},
                          Case{"no folder for it", true, "Screenshot not saved", "The folder /tmp/",
                               "/screenshots cannot be made (Not a directory)."}}) {
        SCOPED_TRACE(c.what);
        const fs::path data = dir / (c.folderIsAFile ? "blocked" : "fine");
        fs::create_directories(data);
        // A plain file already holding the name stops the folder from being made, whatever rights
        // the user running the test has.
        if (c.folderIsAFile) std::ofstream(data / "screenshots") << "a file";
        Options options;
        options.script = script.string();
        options.render = true;
        options.renderer = "software";
        options.dataDir = data.string();
        std::ostringstream out, err;
        // Zero is expected in both cases: a picture that cannot be saved does not fail the run.
        ASSERT_EQ(runScript(options, out, err), 0) << err.str();
        // The detail's lines as one sentence.
        std::istringstream lines(out.str());
        std::string line, headline, detail;
        while (std::getline(lines, line)) {
            // In a line such as Banner.headline = "Screenshot saved", open is 15 and the value
            // starts 4 further on, at 19. The last quote is at 35, which leaves 16 characters.
            const std::size_t open = line.find(" = \""), end = line.rfind('"');
            // An empty value has its closing quote exactly at open + 4 and is skipped, so unused
            // detail lines add no stray spaces.
            if (open == std::string::npos || end <= open + 4) continue;
            const std::string value = line.substr(open + 4, end - open - 4);
            if (line.rfind("Banner.headline", 0) == 0)
                headline = value;
            else
                detail += (detail.empty() ? "" : " ") + value;
        }
        EXPECT_EQ(headline, c.headline);
        EXPECT_EQ(detail.rfind(c.starts, 0), 0u) << detail;
        // Without this check a shorter detail would wrap the unsigned subtraction below, and
        // substr would throw.
        ASSERT_GE(detail.size(), c.ends.size()) << detail;
        EXPECT_EQ(detail.substr(detail.size() - c.ends.size()), c.ends) << detail;
        if (!c.folderIsAFile) {
            std::vector<std::string> shots;
            for (const auto& f : fs::directory_iterator(data / "screenshots"))
                shots.push_back(f.path().filename().string());
            ASSERT_EQ(shots.size(), 1u);
            // The sentence is rebuilt from the one file found on disk, so the name told to the
            // player must be the real one.
            EXPECT_EQ(detail, "As " + shots[0] + " in the screenshots folder.");
        }
    }
    // A failed ASSERT returns before this point and leaves the folder behind.
    fs::remove_all(dir);
}

}  // namespace
