#include "screens/Sharing.h"

#include "platform/Engine.h"
#include "platform/Log.h"

void showShortNotice(const std::string& headline, const std::string& detail,
                     const BannerStyle& style, float seconds) {
    Banner* shown = Banner::current();
    if (shown && shown->gameObject().activeSelf() && !shown->isInvoking(&Banner::hideBanner)) return;
    Banner::show(headline, detail, style, seconds);
}

namespace {

// Tells the player what became of a share; returns whether anything was shared.
bool tell(const ShareResult& r, const BannerStyle& notice) {
    if (r.sheet) {
        Log::info("shared the card");
        showShortNotice("Shared", "", notice, kShortNoticeSeconds);
        return true;
    }
    if (r.cancelled) {
        Log::info("the share sheet was closed without sharing");
        return false;
    }
    if (r.downloaded) {
        Log::info(std::string("share card downloaded") + (r.copied ? "; text copied" : "; text not copied"));
        showShortNotice("Card downloaded", r.copied ? "Text copied." : "The text could not be copied.",
                        notice, kShortNoticeSeconds);
        return true;
    }
    if (!r.savedTo.empty()) {
        Log::info(std::string("share card saved in the screenshots folder") +
                  (r.copied ? "; text copied" : ""));
        showShortNotice("Card saved", "In the screenshots folder." + (r.copied ? " Text copied." : std::string()),
                     notice, kShortNoticeSeconds);
        return true;
    }
    if (r.copied) {
        Log::info("share text copied; no card saved (" + r.problem + ")");
        showShortNotice("Text copied", "The text is on the clipboard.", notice, kShortNoticeSeconds);
        return true;
    }
    Log::warning("cannot share: " + r.problem);
    showShortNotice("Cannot share", "There is nowhere to save the card.", notice, kShortNoticeSeconds);
    return false;
}

}  // namespace

bool shareThrow(const ShareCardMaker& maker, int slot, int spins, int best, const std::string& text) {
    ShareRequest request;
    if (maker.draw) request.picture = maker.draw(slot, spins, best);
    request.text = text;
    request.name = "twirl-card";
    request.settled = [notice = maker.notice](const ShareResult& r) { tell(r, notice); };
    const ShareResult r = Application::share(request);
    if (r.pending) {
        Log::info("share handed to the browser");
        return true;
    }
    return tell(r, maker.notice);
}
