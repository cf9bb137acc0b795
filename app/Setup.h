#pragma once
// One run of the game: the engine with its store, sound and (when drawing) the SDL platform,
// and the game's scenes registered.
#include <functional>
#include <memory>
#include <string>

#include "app/Options.h"
#include "platform/Engine.h"

class SdlPlatform;
class FolderLock;
struct BannerStyle;

// How the game shows a notice over every scene (the look of its dark panels).
BannerStyle noticeStyle();

class GameSetup {
public:
    // Headless: no window and no sound device (the runner); progress in memory unless
    // --data-dir names a folder. Otherwise: the player's window, sound and saved progress.
    GameSetup(const Options& options, bool headless);
    ~GameSetup();

    bool ok() const { return error_.empty(); }
    // Another copy of the game holds the data folder (error() says so in one line).
    bool alreadyRunning() const { return alreadyRunning_; }
    const std::string& error() const { return error_; }
    Engine& engine() { return *engine_; }
    SdlPlatform* platform() { return platform_.get(); }

    // Tests add scenes of their own to every run made after this call.
    static void addScenes(std::function<void(Engine&)> provider);

    bool start(const std::string& scene);  // false when there is no such scene
    // Every way the game ends comes here (the window closed, Esc or back, SIGTERM or SIGINT,
    // the end of a script): collected coins not yet paid go to the wallet, the store writes
    // what is waiting and leaves progress.db holding everything, then closes. Once only; the
    // destructor calls it too.
    void quit();
    bool screenshot(const std::string& path);
    void draw();

private:
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<SdlPlatform> platform_;
    std::string error_;
    bool logFile_ = false;  // this run writes twirl.log
    DrawList drawList_;
    bool quit_ = false;
    bool alreadyRunning_ = false;
    std::unique_ptr<FolderLock> folderLock_;  // held for the whole run
};
