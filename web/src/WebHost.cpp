#include "web/src/WebHost.h"

#include <emscripten.h>

#include <string>
#include <vector>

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

// The phone's vibration, through the shell (which leaves it off where the browser has none).
class BrowserVibrator final : public Vibrator {
  public:
    void vibrate(const std::vector<int>& pattern) override {
        std::string ms;
        for (int v : pattern) ms += (ms.empty() ? "" : ",") + std::to_string(v);
        EM_ASM({ if (Module.twirlVibrate) Module.twirlVibrate(UTF8ToString($0)); }, ms.c_str());
    }
};

}  // namespace

std::unique_ptr<Vibrator> createBrowserVibrator() { return std::make_unique<BrowserVibrator>(); }

// The shell copies one snapshot at a time and queues another when changes come in meanwhile.
void flushBrowserStorage() {
    EM_ASM({ if (Module.twirlFlush) Module.twirlFlush(); });
}

void mirrorToBrowserStorage(StoreBackend& store) { store.onCommit(flushBrowserStorage); }

std::unique_ptr<LinkOpener> createSystemLinkOpener() { return std::make_unique<BrowserLinkOpener>(); }
