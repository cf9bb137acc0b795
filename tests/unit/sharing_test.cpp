// What the player is told after SHARE: the notice follows what the platform's share really did,
// and a share whose outcome comes later (a browser's share sheet or clipboard) says nothing until
// it is known, then says that.
#include <gtest/gtest.h>

#include "platform/Banner.h"
#include "platform/Engine.h"
#include "screens/Sharing.h"

namespace {

// Checks shareThrow from both ends: a scripted Sharer hands it a chosen ShareResult, and
// shownNotice reads back the banner the player would see. An answer that is already final picks
// the notice at once. A pending one leaves the screen empty until the callback carried in the
// request is called with the final result.
class ScriptedSharer final : public Sharer {
public:
    explicit ScriptedSharer(ShareResult answer) : answer_(std::move(answer)) {}
    ShareResult share(const ShareRequest& request) override {
        // Kept so that a test can deliver the outcome after share() has returned.
        settled = request.settled;
        text = request.text;
        return answer_;
    }
    std::function<void(const ShareResult&)> settled;
    std::string text;

private:
    ShareResult answer_;
};

// The notice on screen as "headline / detail", or "" when none is up.
std::string shownNotice() {
    Banner* b = Banner::current();
    // A banner that exists but is hidden counts as no notice.
    if (!b || !b->gameObject().activeSelf() || !b->headline) return "";
    std::string detail;
    // Joins the lines that have text with single spaces. With none, the result still ends in the
    // separator, as in "Shared / ".
    for (const auto& line : b->detail)
        if (line && !line->text().empty()) detail += (detail.empty() ? "" : " ") + line->text();
    return b->headline->text() + " / " + detail;
}

TEST(Sharing, TheNoticeSaysWhatTheShareDid) {
    struct Case {
        const char* what;
        ShareResult answer;
        bool shared;
        std::string notice;
    };
    ShareResult saved;
    saved.savedTo = "/data/screenshots/twirl-card.png";
    ShareResult savedCopied = saved;
    savedCopied.copied = true;
    ShareResult downloaded;
    downloaded.downloaded = true;
    downloaded.savedTo = "twirl-card.png";
    ShareResult downloadedCopied = downloaded;
    downloadedCopied.copied = true;
    ShareResult sheet;
    sheet.sheet = true;
    ShareResult cancelled;
    cancelled.cancelled = true;
    ShareResult copiedOnly;
    copiedOnly.copied = true;
    ShareResult nothing;
    nothing.problem = "no data folder";
    // A closed sheet and a failed share both return false, but only the failure puts up a notice.
    const std::vector<Case> cases = {
        {"saved", saved, true, "Card saved / In the screenshots folder."},
        {"saved and copied", savedCopied, true, "Card saved / In the screenshots folder. Text copied."},
        {"downloaded, clipboard refused", downloaded, true, "Card downloaded / The text could not be copied."},
        {"downloaded and copied", downloadedCopied, true, "Card downloaded / Text copied."},
        {"the share sheet", sheet, true, "Shared / "},
        {"the sheet closed", cancelled, false, ""},
        {"only the text", copiedOnly, true, "Text copied / The text is on the clipboard."},
        {"nothing", nothing, false, "Cannot share / There is nowhere to save the card."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new Engine for each row keeps an earlier notice from being read: the closed sheet
        // expects none right after a row that showed "Shared".
        Engine e;
        e.setSharer(std::make_unique<ScriptedSharer>(c.answer));
        EXPECT_EQ(shareThrow({}, 0, 12, 40, "I spun 12"), c.shared);
        EXPECT_EQ(shownNotice(), c.notice);
    }
}

TEST(Sharing, AShareSettledLaterIsToldThen) {
    Engine e;
    ShareResult pending;
    pending.pending = true;
    auto sharer = std::make_unique<ScriptedSharer>(pending);
    // Taken before the move. The Engine then owns the sharer, so the reference is good only while
    // e keeps it.
    ScriptedSharer& s = *sharer;
    e.setSharer(std::move(sharer));
    // A pending share already counts as shared, before its outcome is known.
    EXPECT_TRUE(shareThrow({}, 0, 12, 40, "I spun 12"));
    EXPECT_EQ(s.text, "I spun 12");
    EXPECT_EQ(shownNotice(), "") << "nothing is known yet, so nothing is claimed";
    // Stops the test here if no callback came, since calling an empty std::function throws.
    ASSERT_TRUE(s.settled);
    ShareResult later;
    later.downloaded = true;
    later.savedTo = "twirl-card.png";
    s.settled(later);
    EXPECT_EQ(shownNotice(), "Card downloaded / The text could not be copied.");
}

}  // namespace
