/*
 * Plays a script against a headless game and writes the answers of its queries to `out`. runScript
 * reads and parses the file, then runLines hands the lines one by one to a Run, which creates the
 * game when a line first needs it and picks the `run` overload by command type. Trouble inside a
 * line travels as an exception to runLines, which turns it into an error text and an exit status.
 * Quit signals are polled between lines and before each frame, so a long wait can be ended too.
 */
#include "app/Runner.h"

#include <unistd.h>

#include <fstream>
#include <memory>
#include <ostream>
#include <vector>

#include "app/Quit.h"
#include "app/Script.h"
#include "app/Setup.h"
#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/Format.h"
#include "platform/Log.h"
#include "platform/Recording.h"
#include "platform/Registry.h"
#include "platform/Render.h"
#include "platform/UI.h"
#include "platform/backend/sdl/SdlPlatform.h"

namespace {

struct ScriptError {
    int line;
    std::string message;
};

struct Interrupted {};  // SIGTERM or SIGINT: the run ends here, as a quit
struct Refused {       // the game does not start (another copy holds the data folder)
    std::string message;
};

std::string vecText(const Vec3& v) {
    return "(" + toText(v.x) + ", " + toText(v.y) + ", " + toText(v.z) + ")";
}

// The state of one run: the game, its recorders and the values set before it started. The options,
// the stream and both hooks are held by reference, so they must outlive the Run.
class Run {
public:
    Run(const Options& o, std::ostream& out, const StepHook& afterStep, const PhaseHook& onPhase)
        : options_(o), out_(out), afterStep_(afterStep), onPhase_(onPhase) {}

    void exec(const script::Line& l) {
        // Stored before anything can fail, because fail() reads it to name the line.
        line_ = l.number;
        // Every command but `set`, `start` and `phase` starts the game (in the splash) if no
        // `start` did.
        if (!std::holds_alternative<script::Set>(l.command) &&
            !std::holds_alternative<script::Start>(l.command) &&
            !std::holds_alternative<script::Phase>(l.command))
            ensureStarted();
        std::visit([this](const auto& c) { run(c); }, l.command);
    }

    // The end of the script is the end of the game.
    void finish() {
        // A script that is empty or holds only `set` lines still starts the game here, so its
        // presets reach the store before the quit.
        ensureStarted();
        game_->quit();
    }
    void quit() {
        // An interrupt can arrive before any line has started the game; then there is nothing to
        // quit.
        if (game_) game_->quit();
    }
    // The game asked to end (a back on the menu): the script ends there, as at its end.
    bool quitRequested() const { return game_ && game_->engine().quitRequested(); }

private:
    // One overload per command of app/Script.h.
    void run(const script::Set& c) {
        // Before the game exists there is no store to write to, so the value waits in presets_
        // until startScene.
        if (game_)
            game_->engine().store().set(c.key, c.value);
        else
            presets_.push_back({c.key, c.value});
    }
    void run(const script::Start& c) {
        // Also hit when an earlier command started the splash implicitly, or by a second `start`.
        if (game_) fail("start must come before any command but set");
        if (!startScene(c.scene)) fail("no scene named '" + c.scene + "'");
    }
    void run(const script::Frames& c) { frames(c.count); }
    void run(const script::Down& c) { engine().pointerDown(c.x, c.y); }
    void run(const script::Move& c) { engine().pointerMove(c.x, c.y); }
    void run(const script::Up&) { engine().pointerUp(); }
    void run(const script::Drag& c) {
        Engine& e = engine();
        e.pointerDown(c.x1, c.y1);
        // Gives the game a frame with the pointer down at the start point before it moves.
        frames(1);
        const float n = float(c.steps);
        for (long i = 1; i <= c.steps; ++i) {
            // Each point is computed from the start, so rounding does not add up: from x 0 to 100
            // in 4 steps gives 25, 50, 75 and 100. The pointer stays down afterwards until the
            // script says `up`.
            e.pointerMove(c.x1 + (c.x2 - c.x1) * float(i) / n, c.y1 + (c.y2 - c.y1) * float(i) / n);
            frames(1);
        }
    }
    void run(const script::Tap& c) {
        GameObject* o = find(c.name);
        auto* h = o ? o->getComponent<HitArea>() : nullptr;
        // A known object that no longer exists is reported as not active, the same as a hidden
        // one.
        if (!o || !o->activeInHierarchy()) fail(c.name + " is not active");
        if (!h) fail(c.name + " is not a button");
        engine().tap(*h);
        frames(1);
    }
    void run(const script::KeyPress& c) {
        // F11 and F12 belong to the window (with --render); the rest are the game's.
        const bool window = game_->platform() && game_->platform()->handleKey(c.key);
        // F11 and F12 never reach the game, even when there is no window platform to handle them;
        // the frame below runs either way.
        if (!window && c.key != Key::F11 && c.key != Key::F12) engine().keyDown(c.key);
        frames(1);
    }
    void run(const script::Wheel& c) {
        engine().wheel(c.notches);
        frames(1);
    }
    void run(const script::Get& c) {
        // The final branch takes a string as the only type left. A new type in StoreValue needs
        // its own branch, or std::get throws.
        auto v = engine().store().get(c.key);
        if (!v)
            out_ << c.key << " absent\n";
        else if (auto* i = std::get_if<std::int32_t>(&*v))
            out_ << c.key << " = " << *i << "\n";
        else if (auto* f = std::get_if<float>(&*v))
            out_ << c.key << " = " << toText(*f) << "\n";
        else
            out_ << c.key << " = \"" << std::get<std::string>(*v) << "\"\n";
    }
    void run(const script::Text& c) {
        GameObject* o = find(c.name);
        ::Text* t = o ? findLabel(*o) : nullptr;
        // Covers both an object that is gone and one without a label.
        if (!t) fail(c.name + " has no label");
        out_ << c.name << " = \"" << t->text() << "\"\n";
    }
    void run(const script::Shown& c) {
        GameObject* o = find(c.name);
        // An object that is gone counts as hidden, but a name the registry does not know still
        // fails in find.
        out_ << c.name << ((o && o->activeInHierarchy()) ? " shown\n" : " hidden\n");
    }
    void run(const script::Pos& c) { printVector(c.name, [](const Transform& t) { return t.localPosition(); }); }
    void run(const script::Scale& c) { printVector(c.name, [](const Transform& t) { return t.localScale(); }); }
    void run(const script::Rot& c) { printVector(c.name, [](const Transform& t) { return t.eulerAngles(); }); }
    void run(const script::Scene&) { out_ << "scene = " << engine().sceneName() << "\n"; }
    void run(const script::Log&) {
        for (auto& line : Log::take())
            out_ << "log " << Log::levelName(line.level) << ": " << line.text << "\n";
    }
    void run(const script::Sounds&) {
        // sounds_ is set by startScene, which exec has made sure of before this runs.
        for (auto& s : sounds_->take())
            out_ << "sound " << s.clip << " volume=" << toText(s.volume) << " pitch=" << toText(s.pitch)
                 << (s.muted ? " muted" : "") << "\n";
    }
    void run(const script::Links&) {
        for (auto& url : links_->take()) out_ << "link " << url << "\n";
    }
    void run(const script::Phase& c) {
        // Calling an empty std::function throws, hence the test.
        if (onPhase_) onPhase_(c.name);
    }
    void run(const script::Screenshot& c) {
        if (!options_.render) fail("screenshot needs --render");
        if (!game_->screenshot(c.file)) fail("could not write the screenshot " + c.file);
    }

    // Never returns, so callers can use a pointer straight after the check that calls this.
    [[noreturn]] void fail(const std::string& message) const { throw ScriptError{line_, message}; }
    // Needs a started game; exec guarantees one for the commands that use it.
    Engine& engine() { return game_->engine(); }
    template <class Get>
    void printVector(const std::string& name, Get get) {
        GameObject* o = find(name);
        if (!o) fail(name + " is gone");
        out_ << name << " = " << vecText(get(o->transform())) << "\n";
    }

    GameObject* find(const std::string& name) {
        // Separates a misspelt name, which ends the script, from a known object that is currently
        // gone, which comes back as null for the caller to judge.
        if (!Registry::known(name)) fail("unknown name '" + name + "'");
        return Registry::find(name);
    }
    void frames(long n) {
        for (long i = 0; i < n; ++i) {
            // Tested before every step, so `frames 100000000` ends within a frame of the signal.
            if (quitSignal()) throw Interrupted{};
            game_->engine().step();
            if (afterStep_) afterStep_(*game_);
        }
    }
    // Order matters here: the recorders go in before the scene starts, so they catch its first
    // sounds and links, and the presets are stored before any scene code reads them. Returns false
    // when the game will not start the scene.
    bool startScene(const std::string& scene) {
        game_ = std::make_unique<GameSetup>(options_, /*headless=*/true);
        // Asked before ok(), so that a second copy ends with status 1 and not with the 2 of a
        // script error.
        if (game_->alreadyRunning()) throw Refused{game_->error()};
        if (!game_->ok()) throw ScriptError{0, game_->error()};
        sounds_ = &recordSounds(game_->engine());
        links_ = &recordLinks(game_->engine());
        // Written in script order.
        for (auto& [k, v] : presets_) game_->engine().store().set(k, v);
        if (!game_->start(scene)) return false;
        frames(1);  // the game's first frame: the scene is built and has begun
        if (options_.firstFrameFd >= 0) {
            // Drawn before the byte goes out, so a reader of the descriptor knows that the frame
            // is finished.
            if (options_.render) game_->draw();
            char byte = 1;
            (void)!::write(options_.firstFrameFd, &byte, 1);
        }
        return true;
    }
    void ensureStarted() {
        if (!game_) startScene("Splash");
    }

    const Options& options_;
    std::ostream& out_;
    const StepHook& afterStep_;
    const PhaseHook& onPhase_;
    // What `log`, `sounds` and `links` print: recorded for the run, around the game's backends.
    LogRecorder log_;
    // Both pointers stay null until startScene sets them, and Run does not delete what they point
    // to.
    RecordingAudio* sounds_ = nullptr;
    RecordingLinks* links_ = nullptr;
    // Declared after log_, so it is destroyed first and the log recorder is still there while the
    // game shuts down.
    std::unique_ptr<GameSetup> game_;
    std::vector<std::pair<std::string, StoreValue>> presets_;
    int line_ = 0;
};

}  // namespace

std::string checkScript(const std::string& text) { return script::parse(text).problem; }

int runScript(const Options& options, std::ostream& out, std::ostream& err,
              const StepHook& afterStep, const PhaseHook& onPhase) {
    std::ifstream in(options.script);
    if (!in) {
        err << "twirl: cannot read the script " << options.script << "\n";
        return 2;
    }
    // The whole text is parsed before the game starts, so a mistake on the last line stops the run
    // before any command takes effect.
    script::Parsed parsed = script::parse(in);
    if (!parsed.problem.empty()) {
        // The problem already begins with its line number, giving for example "demo.txt:12: up
        // takes nothing".
        err << options.script << ":" << parsed.problem << "\n";
        return 2;
    }
    return runLines(parsed.lines, options, out, err, afterStep, onPhase);
}

int runLines(const std::vector<script::Line>& lines, const Options& options, std::ostream& out,
             std::ostream& err, const StepHook& afterStep, const PhaseHook& onPhase) {
    // Lives outside the try block, because the handler for an interrupt still has to quit the
    // game.
    Run run(options, out, afterStep, onPhase);
    try {
        for (const auto& l : lines) {
            // Lines such as `get` run no frame and would otherwise not notice a signal.
            if (quitSignal()) throw Interrupted{};
            run.exec(l);
            // The remaining lines are skipped, but finish() below still runs.
            if (run.quitRequested()) {
                out << "quit\n";
                break;
            }
        }
        run.finish();
    } catch (const Refused& r) {
        // Flushed before the error is written, so the answers come first where both streams share
        // a terminal.
        out.flush();
        err << r.message << "\n";
        return 1;
    } catch (const Interrupted&) {
        run.quit();
        out.flush();
        // The shell's convention for a run ended by a signal: 130 for SIGINT (2), 143 for SIGTERM
        // (15).
        return 128 + quitSignal();
    } catch (const ScriptError& e) {
        out.flush();
        if (e.line > 0)
            err << options.script << ":" << e.line << ": " << e.message << "\n";
        else
            err << "twirl: " << e.message << "\n";
        return 2;
    }
    out.flush();
    return 0;
}
