#include "app/Setup.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "platform/Format.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/store/sqlite/SqliteStore.h"
#include "scenes/Scenes.h"
#if TWIRL_HAVE_SDL
#include "platform/backend/sdl/SdlPlatform.h"
#endif

namespace {
// Reports every write on a file descriptor (used by the crash-safety tests): a "try" line before
// the store is asked, a "set" line once it has committed the value.
class ReportingStore : public StoreBackend {
public:
    ReportingStore(std::unique_ptr<StoreBackend> inner, int fd) : inner_(std::move(inner)), fd_(fd) {}
    std::optional<StoreValue> get(const std::string& key) override { return inner_->get(key); }
    bool has(const std::string& key) override { return inner_->has(key); }
    void close() override {
        report("quit\n");
        inner_->close();
        report("closed\n");
    }
    void set(const std::string& key, const StoreValue& value) override {
        std::string what = key + " ";
        if (auto* i = std::get_if<std::int32_t>(&value))
            what += "int " + std::to_string(*i);
        else if (auto* f = std::get_if<float>(&value))
            what += "float " + toText(*f);
        else
            what += "string " + std::get<std::string>(value);
        report("try " + what + "\n");
        inner_->set(key, value);
        report("set " + what + "\n");
    }

private:
    void report(const std::string& line) {
        for (std::size_t off = 0; off < line.size();) {
            ssize_t n = ::write(fd_, line.data() + off, line.size() - off);
            if (n <= 0) break;
            off += std::size_t(n);
        }
    }
    std::unique_ptr<StoreBackend> inner_;
    int fd_;
};
}  // namespace

namespace {
std::vector<std::function<void(Engine&)>>& extraScenes() {
    static std::vector<std::function<void(Engine&)>> s;
    return s;
}
}  // namespace

void GameSetup::addScenes(std::function<void(Engine&)> provider) {
    extraScenes().push_back(std::move(provider));
}

GameSetup::GameSetup(const Options& options, bool headless) {
    engine_ = std::make_unique<Engine>();
    // The game's log goes to twirl.log in the data folder (scripts: only with --data-dir), and to
    // stderr only with --verbose.
    Log::setEcho(options.verbose);
    const std::string dataDir = !options.dataDir.empty() ? options.dataDir
                                : headless               ? std::string()
                                                         : defaultDataDir();
    if (!dataDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(dataDir, ec);
        logFile_ = !ec && Log::setFile(dataDir + "/twirl.log");
    }
    Random::seed(options.seed ? *options.seed
                              : headless ? 1
                                         : std::uint64_t(std::chrono::steady_clock::now()
                                                             .time_since_epoch()
                                                             .count()));

    std::unique_ptr<StoreBackend> store;
    if (!options.dataDir.empty())
        store = openProgressStore(options.dataDir);
    else if (!headless)
        store = openProgressStore(defaultDataDir());
    else
        store = std::make_unique<MemoryStore>();
    if (!options.reportWrites.empty())
        store = std::make_unique<ReportingStore>(std::move(store), std::atoi(options.reportWrites.c_str()));
    engine_->setStore(std::move(store));

#if TWIRL_HAVE_SDL
    if (!headless || options.render) {
        SdlOptions so;
        so.offscreen = headless;
        so.fullscreen = options.fullscreen;
        so.windowWidth = options.windowWidth;
        so.windowHeight = options.windowHeight;
        so.supersample = options.supersample;
        so.screenshotDir = (options.dataDir.empty() ? defaultDataDir() : options.dataDir) + "/screenshots";
        so.renderer = options.renderer == "software" ? SdlOptions::Renderer::Software
                      : options.renderer == "gles2"  ? SdlOptions::Renderer::OpenGLES2
                                                     : SdlOptions::Renderer::Auto;
        std::string err;
        platform_ = SdlPlatform::create(so, err);
        if (!platform_) {
            error_ = err;
            return;
        }
    }
    if (!headless) {
        engine_->setAudio(createOpenAlAudio());
        engine_->setLinkOpener(createSystemLinkOpener());
    }
#else
    if (!headless || options.render) error_ = "this build of Twirl has no window support";
#endif
    registerScenes(*engine_);
    for (auto& provider : extraScenes()) provider(*engine_);
}

void GameSetup::quit() {
    if (quit_ || !engine_) return;
    quit_ = true;
    engine_->quit();
    engine_->store().close();
}

GameSetup::~GameSetup() {
    quit();
    engine_.reset();  // the game goes before the window and the sound device it uses
    platform_.reset();
    if (logFile_) Log::setFile("");
}

bool GameSetup::start(const std::string& scene) {
    if (!engine_->hasScene(scene)) return false;
    engine_->loadScene(scene);
    return true;
}

void GameSetup::draw() {
#if TWIRL_HAVE_SDL
    if (!platform_) return;
    engine_->buildDrawList(drawList_);
    platform_->renderer().render(drawList_);
#endif
}

bool GameSetup::screenshot(const std::string& path) {
#if TWIRL_HAVE_SDL
    if (!platform_) return false;
    draw();
    return platform_->renderer().screenshot(path);
#else
    (void)path;
    return false;
#endif
}
