#include "web/src/WebHost.h"

#include <emscripten.h>

#include "platform/Log.h"
#include "platform/backend/sdl/SdlPlatform.h"

namespace {

class BrowserLinkOpener final : public LinkOpener {
  public:
    void open(const std::string& url) override {
        // Only web links: a javascript: or data: URL would run in the page.
        if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
            Log::warning("not opening the link " + url + ": only http and https links open");
            return;
        }
        EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener,noreferrer"); }, url.c_str());
    }
};

}  // namespace

// The shell copies one snapshot at a time and queues another when changes come in meanwhile.
void flushBrowserStorage() {
    EM_ASM({ if (Module.twirlFlush) Module.twirlFlush(); });
}

void mirrorToBrowserStorage(StoreBackend& store) { store.onCommit(flushBrowserStorage); }

std::unique_ptr<LinkOpener> createSystemLinkOpener() { return std::make_unique<BrowserLinkOpener>(); }
