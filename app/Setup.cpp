#include "app/Setup.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "platform/Format.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Banner.h"
#include "platform/store/sqlite/FolderLock.h"
#include "platform/store/sqlite/SqliteStore.h"
#include "assets/Assets.h"
#include "scenes/SceneKit.h"
#include "screens/Sharing.h"
#include "scenes/Scenes.h"
#include "platform/backend/sdl/SdlPlatform.h"
#include "store/StoreManager.h"

namespace {
// Reports every write on a file descriptor (used by the crash-safety tests): "try K V" before the
// store is asked, then "set K V" once the value has reached the file or "kept K V" when it only
// waits in memory. A transaction is framed by "begin" and "end", with its "set" lines after the
// commit; the quit is framed by "quit" and "closed".
class ReportingStore : public StoreBackend {
public:
    ReportingStore(std::unique_ptr<StoreBackend> inner, int fd) : inner_(std::move(inner)), fd_(fd) {
        inner_->onProblem([this](const std::string& text) { passOnProblem(text); });
        inner_->onCommit([this] { committed(); });
    }
    std::optional<StoreValue> get(const std::string& key) override { return inner_->get(key); }
    bool has(const std::string& key) override { return inner_->has(key); }
    bool saved(const std::string& key) override { return inner_->saved(key); }
    void retryWaiting() override { inner_->retryWaiting(); }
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
        if (depth_ > 0)
            done_.emplace_back(key, what);
        else
            reportOutcome(key, what);
    }
    void transaction(const std::function<void()>& body) override {
        if (depth_++ == 0) report("begin\n");
        inner_->transaction(body);
        if (--depth_ > 0) return;
        for (auto& [key, what] : done_) reportOutcome(key, what);
        done_.clear();
        report("end\n");
    }

private:
    void reportOutcome(const std::string& key, const std::string& what) {
        report((inner_->saved(key) ? "set " : "kept ") + what + "\n");
    }
    void report(const std::string& line) {
        for (std::size_t off = 0; off < line.size();) {
            ssize_t n = ::write(fd_, line.data() + off, line.size() - off);
            if (n <= 0) break;
            off += std::size_t(n);
        }
    }
    std::unique_ptr<StoreBackend> inner_;
    int fd_;
    int depth_ = 0;
    std::vector<std::pair<std::string, std::string>> done_;
};
}  // namespace

namespace {
// "Progress cannot be saved: why. What it means." as a headline and its detail; an empty text
// takes the notice away.
void showStoreProblem(const std::string& problem) {
    if (problem.empty()) {  // saving works again
        if (Banner* b = Banner::current()) b->hideBanner();
        return;
    }
    std::size_t colon = problem.find(": ");
    std::string head = colon == std::string::npos ? problem : problem.substr(0, colon);
    std::string detail = colon == std::string::npos ? "" : problem.substr(colon + 2);
    if (!detail.empty()) detail[0] = char(std::toupper(static_cast<unsigned char>(detail[0])));
    Banner::show(head, detail, noticeStyle());
}

// F12 says where its picture went (or why there is none) with the share card's short notice.
void tellScreenshot(const std::string& path, const std::string& problem) {
    const BannerStyle style = kit::toastStyle(-345);
    if (path.empty()) {
        showShortNotice("Screenshot not saved", problem, style, kShortNoticeSeconds);
        return;
    }
    const std::string name = std::filesystem::path(path).filename().string();
    showShortNotice("Screenshot saved", "As " + name + " in the screenshots folder.", style,
                    kShortNoticeSeconds);
}

std::vector<std::function<void(Engine&)>>& extraScenes() {
    static std::vector<std::function<void(Engine&)>> s;
    return s;
}
}  // namespace

BannerStyle noticeStyle() {
    BannerStyle style = kit::toastStyle(430);  // the share notices' look, a little larger
    style.headlineSize = 34;
    style.detailSize = 26;
    style.width = 680;
    return style;
}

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
    // One data folder, one running game: a second copy stops here, before it touches anything
    // in the folder (its log included).
    if (!dataDir.empty()) {
        bool busy = false;
        folderLock_ = FolderLock::take(dataDir, busy);
        if (busy) {
            error_ = "Twirl is already running with the data folder " + dataDir;
            alreadyRunning_ = true;
            return;
        }
        std::error_code ec;
        std::filesystem::create_directories(dataDir, ec);
        logFile_ = !ec && Log::setFile(dataDir + "/twirl.log");
    }
    Random::seed(options.seed ? *options.seed
                              : headless ? 1
                                         : std::uint64_t(std::chrono::steady_clock::now()
                                                             .time_since_epoch()
                                                             .count()));

    // Notices are laid out by the width of their lines in the game's font, with a window or not
    // (the store's first problem is one).
    engine_->setTextMeasure(createFontMeasure());
    std::unique_ptr<StoreBackend> store =
        dataDir.empty() ? std::make_unique<MemoryStore>() : openProgressStore(dataDir);
    if (options.reportWrites) store = std::make_unique<ReportingStore>(std::move(store), *options.reportWrites);
    // Progress that cannot be saved is never lost in silence: the player sees why on the screen
    // (the store has put the same line on the terminal).
    store->onProblem([](const std::string& problem) { showStoreProblem(problem); });
    engine_->setStore(std::move(store));
    // Coins collected in a game that ended before they landed (a kill, a power cut, a tab closed
    // at once) are the player's: they go to the wallet before anything shows it.
    if (int paid = StoreManager::PayCollectedCoins(); paid > 0)
        Log::info("paid " + toText(paid) + " coins collected in the last game");

    if (!headless || options.render) {
        SdlOptions so;
        so.offscreen = headless;
        so.fullscreen = options.fullscreen;
        so.windowWidth = options.windowWidth;
        so.windowHeight = options.windowHeight;
        so.supersample = options.supersample;
        so.icon = assets::appIcon(64);  // the same picture as the desktop entry's icon
        so.screenshotDir = (options.dataDir.empty() ? defaultDataDir() : options.dataDir) + "/screenshots";
        so.screenshotTaken = [](const std::string& path, const std::string& problem) {
            tellScreenshot(path, problem);
        };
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
    if (!dataDir.empty()) engine_->setSharer(createDesktopSharer(dataDir + "/screenshots"));
    if (!headless) {
        engine_->setAudio(createOpenAlAudio());
        engine_->setLinkOpener(createSystemLinkOpener());
    }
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
    if (!platform_) return;
    RenderBackend& renderer = platform_->renderer();
    engine_->buildDrawList(drawList_, renderer.drawsMeshes());
    renderer.render(drawList_);
}

bool GameSetup::screenshot(const std::string& path) {
    if (!platform_) return false;
    draw();
    return platform_->renderer().screenshot(path);
}
