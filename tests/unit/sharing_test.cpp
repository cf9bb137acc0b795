// What the player is told after SHARE: the notice follows what the platform's share really did,
// and a share whose outcome comes later (a browser's share sheet or clipboard) says nothing until
// it is known, then says that. The gift popup's share pays its promised coins once, only for a
// share that went somewhere, together with the record that it was paid.
#include <gtest/gtest.h>

#include <set>

#include "ingame_fixture.h"
#include "platform/Banner.h"
#include "platform/Engine.h"
#include "platform/UI.h"
#include "play/gamePlayHandler.h"
#include "screens/BonusSpinnerPop.h"
#include "screens/Sharing.h"

namespace {

// Gives the same scripted answer to every share and keeps what the last request carried. A test
// can so read the text that was sent and, by calling `settled` itself, play the platform's later
// answer.
class ScriptedSharer final : public Sharer {
public:
    explicit ScriptedSharer(ShareResult answer) : answer_(std::move(answer)) {}
    ShareResult share(const ShareRequest& request) override {
        // The callback is copied out of the request, so it can still be called after `share` has
        // returned. A second share overwrites both fields.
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
    // No banner, an inactive one and one without a headline all count as no notice, so a test that
    // expects "" accepts any of the three.
    Banner* b = Banner::current();
    if (!b || !b->gameObject().activeSelf() || !b->headline) return "";
    std::string detail;
    // Unset and empty lines are skipped and the rest joined by one space, so two filled lines read
    // as "In the screenshots folder. Text copied." With no detail at all the result still ends in
    // " / ", hence the expected "Shared / ".
    for (const auto& line : b->detail)
        if (line && !line->text().empty()) detail += (detail.empty() ? "" : " ") + line->text();
    return b->headline->text() + " / " + detail;
}

// The return value and the notice are checked apart because they do not go together: a closed
// sheet returns false and says nothing, while a share with nowhere to go returns false and does
// show a notice.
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
        // A new engine for each case: the closed sheet expects no notice right after a case that
        // showed one, so a banner carried over would fail it.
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
    // Taken before the move below, since the engine owns the sharer from then on; it stays valid
    // as long as `e` keeps that sharer.
    ScriptedSharer& s = *sharer;
    e.setSharer(std::move(sharer));
    // A pending share already counts as shared for the caller, though its outcome is still open.
    EXPECT_TRUE(shareThrow({}, 0, 12, 40, "I spun 12"));
    EXPECT_EQ(s.text, "I spun 12");
    EXPECT_EQ(shownNotice(), "") << "nothing is known yet, so nothing is claimed";
    ASSERT_TRUE(s.settled);
    ShareResult later;
    later.downloaded = true;
    later.savedTo = "twirl-card.png";
    s.settled(later);
    EXPECT_EQ(shownNotice(), "Card downloaded / The text could not be copied.");
}

// A store in memory that notes which keys each outermost transaction set.
class TransactionLog final : public MemoryStore {
public:
    // The value is written at once either way; only the log differs. Outside a transaction each
    // set is a commit of its own, inside one the key joins the open set, where a key written twice
    // shows once.
    void set(const std::string& key, const StoreValue& value) override {
        MemoryStore::set(key, value);
        if (depth_ > 0) open_.insert(key);
        else done.push_back({key});
    }
    // Only the end of the outermost call logs a commit: with one transaction inside another the
    // depth goes 1, 2, 1, 0 and a single entry holds the keys of both. A transaction that sets
    // nothing leaves no entry.
    void transaction(const std::function<void()>& body) override {
        ++depth_;
        body();
        if (--depth_ == 0) {
            if (!open_.empty()) done.push_back(open_);
            open_.clear();
        }
    }
    std::vector<std::set<std::string>> done;  // one entry per commit

private:
    int depth_ = 0;
    std::set<std::string> open_;
};

// `log` and `sharer_` point at objects the engine owns. Each `openPopup` replaces both, so a
// pointer kept from an earlier call must not be used.
class GiftShareTest : public InGameTest {
protected:
    // The game scene with the gift popup open, on a store that logs its commits; the sharer
    // answers `answer`.
    void openPopup(const ShareResult& answer, int bonusShared = -1) {
        start();
        auto store = std::make_unique<TransactionLog>();
        log = store.get();
        log->set("STORECOINS", 40);
        // The default of -1 leaves the key unset, as for a player who was never paid.
        if (bonusShared >= 0) log->set("bonusShared", bonusShared);
        // The store goes in before the popup opens, so the popup comes up on these coins and this
        // record.
        engine().setStore(std::move(store));
        auto sharer = std::make_unique<ScriptedSharer>(answer);
        sharer_ = sharer.get();
        engine().setSharer(std::move(sharer));
        ASSERT_NE(BonusSpinnerPop::Instance, nullptr);
        BonusSpinnerPop::Instance->open();
        steps(60);
        // Drops what the setup logged, such as the 40 coins set outside a transaction, so that
        // `done` holds only what a share commits.
        log->done.clear();
    }
    std::string label() { return BonusSpinnerPop::Instance->shareTxt->text(); }
    bool coinShown() { return BonusSpinnerPop::Instance->coinImgInShare->activeSelf(); }
    TransactionLog* log = nullptr;
    ScriptedSharer* sharer_ = nullptr;
};

TEST_F(GiftShareTest, TheFirstShareThatGoesSomewherePaysFiveHundredWithItsRecordInOneCommit) {
    struct Case {
        const char* what;
        ShareResult answer;
        bool pays;
    };
    const Case cases[] = {
        {"saved", {.savedTo = "/data/screenshots/twirl-card.png"}, true},
        {"the share sheet", {.sheet = true}, true},
        {"only the text", {.copied = true}, true},
        {"the sheet closed", {.cancelled = true}, false},
        {"nowhere", {.problem = "no data folder"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openPopup(c.answer);
        EXPECT_EQ(label(), "Share +       500");
        BonusSpinnerPop::Instance->shareClick();
        EXPECT_EQ(storedInt("STORECOINS"), c.pays ? 540 : 40);
        // -999999 is what `storedInt` gives for a key that was never set, so an unpaid share must
        // not even write a 0.
        EXPECT_EQ(storedInt("bonusShared"), c.pays ? 1 : -999999);
        EXPECT_EQ(label(), c.pays ? "Share" : "Share +       500");
        EXPECT_EQ(coinShown(), !c.pays);
        if (c.pays) {
            // Exactly one commit with exactly these two keys: coins and record written one after
            // the other would log two entries and fail here.
            EXPECT_EQ(log->done, (std::vector<std::set<std::string>>{{"STORECOINS", "bonusShared"}}));
            EXPECT_NE(shownNotice().find("+500 coins."), std::string::npos) << shownNotice();
            EXPECT_EQ(gamePlayHandler::Instance->coinsTxt->text(), "540") << "the counter shows them";
        } else {
            EXPECT_TRUE(log->done.empty());
        }
        // A second share pays nothing more, whatever the first did.
        BonusSpinnerPop::Instance->shareClick();
        // After a paid share the record stops a second payment; after an unpaid one the sharer
        // gives the same answer again, which still earns nothing. The total stays at 40 + 500 =
        // 540, or at 40.
        EXPECT_EQ(storedInt("STORECOINS"), c.pays ? 540 : 40);
        EXPECT_TRUE(BonusSpinnerPop::Instance->gameObject().activeSelf()) << "sharing keeps the popup open";
    }
}

TEST_F(GiftShareTest, ABonusAlreadyPaidIsNotPaidAgain) {
    openPopup({.savedTo = "/data/screenshots/twirl-card.png"}, 1);
    EXPECT_EQ(label(), "Share");
    BonusSpinnerPop::Instance->shareClick();
    EXPECT_EQ(storedInt("STORECOINS"), 40);
    // The share itself succeeds, yet nothing is written, not even the same record again, and the
    // notice below carries no "+500 coins."
    EXPECT_TRUE(log->done.empty());
    EXPECT_EQ(shownNotice(), "Card saved / In the screenshots folder.");
}

// The card is of the spinner the popup shows, and the text says what was won.
TEST_F(GiftShareTest, TheCardIsOfTheSpinnerBeingGiven) {
    for (int shown : {1, 2}) {
        SCOPED_TRACE(shown);
        openPopup({.savedTo = "/data/screenshots/twirl-card.png"});
        // No slot is -1, so the check below also fails if the card is never drawn.
        int drawnSlot = -1;
        BonusSpinnerPop& pop = *BonusSpinnerPop::Instance;
        pop.shareCard.draw = [&](int slot) {
            drawnSlot = slot;
            return ImagePtr();
        };
        // Just one of the two is active in each pass, and the slot is one less than the number in
        // the member's name: with `spinner2` active, slot 1 must be drawn.
        pop.spinner2->setActive(shown == 1);
        pop.spinner3->setActive(shown == 2);
        pop.shareClick();
        EXPECT_EQ(drawnSlot, shown);
        EXPECT_EQ(sharer_->text, "I just won a new spinner in Twirl!");
    }
}

// A browser answers later: nothing is paid before, and the answer pays even when the popup has
// been closed meanwhile.
TEST_F(GiftShareTest, AShareAnsweredLaterPaysThenAlsoAfterThePopupClosed) {
    for (bool closeFirst : {false, true}) {
        SCOPED_TRACE(closeFirst ? "closed before the answer" : "open at the answer");
        openPopup({.pending = true});
        BonusSpinnerPop::Instance->shareClick();
        EXPECT_EQ(storedInt("STORECOINS"), 40);
        if (closeFirst) {
            // The steps let the closing take effect before the answer arrives. The label is still
            // read through `Instance` afterwards, so the popup object has to outlive its closing.
            BonusSpinnerPop::Instance->okClick();
            steps(3);
        }
        ASSERT_TRUE(sharer_->settled);
        sharer_->settled({.savedTo = "twirl-card.png", .downloaded = true, .copied = true});
        EXPECT_EQ(storedInt("STORECOINS"), 540);
        EXPECT_EQ(storedInt("bonusShared"), 1);
        EXPECT_EQ(label(), "Share");
        EXPECT_EQ(shownNotice(), "Card downloaded / Text copied. +500 coins.");
    }
}

}  // namespace
