#include "screens/Sharing.h"

#include "platform/Engine.h"
#include "platform/Log.h"

namespace {
constexpr float kNoticeSeconds = 2.5f;
}

void showShortNotice(const std::string& headline, const std::string& detail,
                     const BannerStyle& style, float seconds) {
    Banner* shown = Banner::current();
    if (shown && shown->gameObject().activeSelf() && !shown->isInvoking(&Banner::hideBanner)) return;
    Banner::show(headline, detail, style, seconds);
}

bool shareThrow(const ShareCardMaker& maker, int slot, int spins, int best, const std::string& text) {
    ShareRequest request;
    if (maker.draw) request.picture = maker.draw(slot, spins, best);
    request.text = text;
    request.name = "twirl-card";
    const ShareResult r = Application::share(request);
    if (r.sheet) {
        Log::info("shared the card");
        showShortNotice("Shared", "", maker.notice, kNoticeSeconds);
        return true;
    }
    if (!r.savedTo.empty()) {
        Log::info(std::string("share card saved in the screenshots folder") +
                  (r.copied ? "; text copied" : ""));
        showShortNotice("Card saved", "In the screenshots folder." + (r.copied ? " Text copied." : std::string()),
                     maker.notice, kNoticeSeconds);
        return true;
    }
    if (r.copied) {
        Log::info("share text copied; no card saved (" + r.problem + ")");
        showShortNotice("Text copied", "The text is on the clipboard.", maker.notice, kNoticeSeconds);
        return true;
    }
    Log::warning("cannot share: " + r.problem);
    showShortNotice("Cannot share", "There is nowhere to save the card.", maker.notice, kNoticeSeconds);
    return false;
}
