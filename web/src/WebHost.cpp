#include "web/src/WebHost.h"

#include <emscripten.h>

#include "platform/Log.h"
#include "platform/backend/sdl/SdlPlatform.h"

namespace {

class FlushedStore final : public StoreBackend {
  public:
    explicit FlushedStore(std::unique_ptr<StoreBackend> inner) : inner_(std::move(inner)) {}
    std::optional<StoreValue> get(const std::string& key) override { return inner_->get(key); }
    bool has(const std::string& key) override { return inner_->has(key); }
    void set(const std::string& key, const StoreValue& value) override {
        inner_->set(key, value);
        flush();
    }
    void close() override {
        inner_->close();
        flush();
    }

  private:
    // The page's shell copies the file system's changes to IndexedDB (one copy at a time,
    // another one queued when changes come in meanwhile).
    static void flush() { EM_ASM({ if (Module.twirlFlush) Module.twirlFlush(); }); }
    std::unique_ptr<StoreBackend> inner_;
};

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

std::unique_ptr<StoreBackend> flushedToBrowserStorage(std::unique_ptr<StoreBackend> store) {
    return std::make_unique<FlushedStore>(std::move(store));
}

std::unique_ptr<LinkOpener> createSystemLinkOpener() { return std::make_unique<BrowserLinkOpener>(); }
