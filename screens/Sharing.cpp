/*
 * Sends a card and a line of text to the platform's share and tells the player how it went.
 * shareThrow draws the card and passes it to sharePicture, which builds the request. The result
 * comes back either at once or later through the settled callback, and both ways end in tell,
 * which picks the notice and runs onShared.
 */
#include "screens/Sharing.h"

#include "platform/Engine.h"
#include "platform/Log.h"

namespace {
constexpr float kNoticeSeconds = 2.5f;
}

void showShortNotice(const std::string& headline, const std::string& detail,
                     const BannerStyle& style, float seconds) {
    Banner* shown = Banner::current();
    // A banner with no hideBanner call scheduled is a lasting one and keeps its place; a timed one
    // does not hold back the new notice.
    if (shown && shown->gameObject().activeSelf() && !shown->isInvoking(&Banner::hideBanner)) return;
    Banner::show(headline, detail, style, seconds);
}

namespace {

// Puts the space in only when both parts have text: "Text copied." and "+500 coins." become "Text
// copied. +500 coins."
std::string joined(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return a + " " + b;
}

// Tells the player what became of a share; returns whether anything was shared. `onShared` runs
// first when something was.
bool tell(const ShareResult& r, const BannerStyle& notice, const std::function<std::string()>& onShared) {
    const bool shared = r.sheet || r.downloaded || !r.savedTo.empty() || r.copied;
    // Runs before the notices because its text becomes part of them. The test for an empty
    // onShared is needed, as calling an empty std::function throws.
    const std::string extra = shared && onShared ? onShared() : std::string();
    if (r.sheet) {
        Log::info("shared the card");
        showShortNotice("Shared", extra, notice, kNoticeSeconds);
        return true;
    }
    if (r.cancelled) {
        Log::info("the share sheet was closed without sharing");
        return false;
    }
    if (r.downloaded) {
        Log::info(std::string("share card downloaded") + (r.copied ? "; text copied" : "; text not copied"));
        showShortNotice("Card downloaded",
                        joined(r.copied ? "Text copied." : "The text could not be copied.", extra),
                        notice, kNoticeSeconds);
        return true;
    }
    if (!r.savedTo.empty()) {
        Log::info(std::string("share card saved in the screenshots folder") +
                  (r.copied ? "; text copied" : ""));
        // The std::string() makes the conditional a string; two plain literals could not be joined
        // with +.
        showShortNotice("Card saved",
                        joined("In the screenshots folder." + (r.copied ? " Text copied." : std::string()), extra),
                        notice, kNoticeSeconds);
        return true;
    }
    if (r.copied) {
        Log::info("share text copied; no card saved (" + r.problem + ")");
        showShortNotice("Text copied", joined("The text is on the clipboard.", extra), notice, kNoticeSeconds);
        return true;
    }
    Log::warning("cannot share: " + r.problem);
    showShortNotice("Cannot share", "There is nowhere to save the card.", notice, kNoticeSeconds);
    return false;
}

}  // namespace

bool sharePicture(ImagePtr picture, const std::string& text, const BannerStyle& notice,
                  std::function<std::string()> onShared) {
    ShareRequest request;
    request.picture = std::move(picture);
    request.text = text;
    request.name = "twirl-card";
    // Captured by value, since a pending share settles after this call has returned and its
    // parameters are gone.
    request.settled = [notice, onShared](const ShareResult& r) { tell(r, notice, onShared); };
    const ShareResult r = Application::share(request);
    // The outcome is not known yet, so telling is left to settled; true here means only that the
    // share is on its way.
    if (r.pending) {
        Log::info("share handed to the browser");
        return true;
    }
    return tell(r, notice, onShared);
}

bool shareThrow(const ShareCardMaker& maker, int slot, int spins, int best, const std::string& text) {
    // Without a draw function the picture is null and the text goes alone.
    return sharePicture(maker.draw ? maker.draw(slot, spins, best) : nullptr, text, maker.notice);
}
