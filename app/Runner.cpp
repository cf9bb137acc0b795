#include "app/Runner.h"

#include <unistd.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <vector>

#include "app/Quit.h"
#include "app/Setup.h"
#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/Format.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/Render.h"
#include "platform/UI.h"

namespace {

struct Line {
    int number;
    std::vector<std::string> words;
    std::string rest;  // for `set`: everything after the type word
};

struct ScriptError {
    int line;
    std::string message;
};

struct Interrupted {};  // SIGTERM or SIGINT: the run ends here, as a quit
struct Refused {       // the game does not start (another copy holds the data folder)
    std::string message;
};

std::vector<std::string> splitWords(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string w;
    while (in >> w) {
        if (w[0] == '#') break;
        out.push_back(w);
    }
    return out;
}

bool parseInt(const std::string& s, long long& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    v = std::strtoll(s.c_str(), &end, 10);
    return *end == '\0';
}
bool parseFloat(const std::string& s, float& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    v = std::strtof(s.c_str(), &end);
    return *end == '\0';
}

// Everything after the first `skip` words of the raw line, trimmed; quotes around it go.
std::string restAfter(const std::string& raw, int skip) {
    std::size_t pos = 0;
    for (int i = 0; i < skip; ++i) {
        pos = raw.find_first_not_of(" \t", pos);
        pos = raw.find_first_of(" \t", pos);
        if (pos == std::string::npos) return "";
    }
    std::string r = raw.substr(raw.find_first_not_of(" \t", pos) == std::string::npos
                                   ? raw.size()
                                   : raw.find_first_not_of(" \t", pos));
    while (!r.empty() && (r.back() == ' ' || r.back() == '\t' || r.back() == '\r')) r.pop_back();
    if (r.size() >= 2 && r.front() == '"' && r.back() == '"') r = r.substr(1, r.size() - 2);
    return r;
}

// Checks a line's shape before anything runs, so a malformed script does nothing.
std::string checkShape(const Line& l) {
    const auto& w = l.words;
    const std::string& c = w[0];
    auto count = [&](std::size_t n) { return w.size() == n; };
    long long iv;
    float fv;
    if (c == "set") {
        if (w.size() < 4) return "set takes KEY int|float|string VALUE";
        if (w[2] == "int") {
            if (!parseInt(w[3], iv) || !count(4) || iv < INT32_MIN || iv > INT32_MAX)
                return "set KEY int takes a 32-bit whole number";
        } else if (w[2] == "float") {
            if (!count(4) || !parseFloat(w[3], fv)) return "set KEY float takes a number";
        } else if (w[2] != "string") {
            return "set takes int, float or string, not '" + w[2] + "'";
        }
        return "";
    }
    if (c == "start") return count(2) ? "" : "start takes a scene name";
    if (c == "frames")
        return count(2) && parseInt(w[1], iv) && iv >= 0 && iv <= 100000000 ? ""
                                                                           : "frames takes a count";
    if (c == "wait")
        return count(2) && parseFloat(w[1], fv) && fv >= 0 && fv < 1e7f ? "" : "wait takes seconds";
    if (c == "down" || c == "move")
        return count(3) && parseFloat(w[1], fv) && parseFloat(w[2], fv) ? ""
                                                                       : c + " takes X Y";
    if (c == "up" || c == "scene" || c == "log" || c == "sounds" || c == "links")
        return count(1) ? "" : c + " takes nothing";
    if (c == "drag") {
        if (!count(6)) return "drag takes X1 Y1 X2 Y2 N";
        for (int i = 1; i <= 4; ++i)
            if (!parseFloat(w[i], fv)) return "drag takes X1 Y1 X2 Y2 N";
        if (!parseInt(w[5], iv) || iv < 1 || iv > 1000000) return "drag takes a frame count N >= 1";
        return "";
    }
    if (c == "tap" || c == "get" || c == "text" || c == "shown" || c == "pos" || c == "scale" ||
        c == "rot" || c == "screenshot")
        return count(2) ? "" : c + " takes one argument";
    return "unknown command '" + c + "'";
}

std::string vecText(const Vec3& v) {
    return "(" + toText(v.x) + ", " + toText(v.y) + ", " + toText(v.z) + ")";
}

class Run {
public:
    Run(const Options& o, std::ostream& out) : options_(o), out_(out) {}

    void exec(const Line& l) {
        const auto& w = l.words;
        const std::string& c = w[0];
        if (c == "set") {
            doSet(l);
            return;
        }
        if (c == "start") {
            if (game_) throw ScriptError{l.number, "start must come before any command but set"};
            if (!startScene(w[1])) throw ScriptError{l.number, "no scene named '" + w[1] + "'"};
            return;
        }
        ensureStarted();
        Engine& e = game_->engine();
        if (c == "frames") {
            frames(std::stol(w[1]));
        } else if (c == "wait") {
            frames(std::lround(double(std::stof(w[1])) * 60.0));
        } else if (c == "down") {
            e.pointerDown(std::stof(w[1]), std::stof(w[2]));
        } else if (c == "move") {
            e.pointerMove(std::stof(w[1]), std::stof(w[2]));
        } else if (c == "up") {
            e.pointerUp();
        } else if (c == "drag") {
            float x1 = std::stof(w[1]), y1 = std::stof(w[2]), x2 = std::stof(w[3]),
                  y2 = std::stof(w[4]);
            long n = std::stol(w[5]);
            e.pointerDown(x1, y1);
            frames(1);
            for (long i = 1; i <= n; ++i) {
                e.pointerMove(x1 + (x2 - x1) * float(i) / float(n), y1 + (y2 - y1) * float(i) / float(n));
                frames(1);
            }
        } else if (c == "tap") {
            GameObject* o = find(l, w[1]);
            auto* h = o ? o->getComponent<HitArea>() : nullptr;
            if (!o || !o->activeInHierarchy()) throw ScriptError{l.number, w[1] + " is not active"};
            if (!h) throw ScriptError{l.number, w[1] + " is not a button"};
            e.tap(*h);
            frames(1);
        } else if (c == "get") {
            auto v = e.store().get(w[1]);
            if (!v)
                out_ << w[1] << " absent\n";
            else if (auto* i = std::get_if<std::int32_t>(&*v))
                out_ << w[1] << " = " << *i << "\n";
            else if (auto* f = std::get_if<float>(&*v))
                out_ << w[1] << " = " << toText(*f) << "\n";
            else
                out_ << w[1] << " = \"" << std::get<std::string>(*v) << "\"\n";
        } else if (c == "text") {
            GameObject* o = find(l, w[1]);
            Text* t = o ? findLabel(*o) : nullptr;
            if (!t) throw ScriptError{l.number, w[1] + " has no label"};
            out_ << w[1] << " = \"" << t->text() << "\"\n";
        } else if (c == "shown") {
            GameObject* o = find(l, w[1]);
            out_ << w[1] << ((o && o->activeInHierarchy()) ? " shown\n" : " hidden\n");
        } else if (c == "pos" || c == "scale" || c == "rot") {
            GameObject* o = find(l, w[1]);
            if (!o) throw ScriptError{l.number, w[1] + " is gone"};
            const Transform& t = o->transform();
            Vec3 v = c == "pos" ? t.localPosition() : c == "scale" ? t.localScale() : t.eulerAngles();
            out_ << w[1] << " = " << vecText(v) << "\n";
        } else if (c == "scene") {
            out_ << "scene = " << e.sceneName() << "\n";
        } else if (c == "log") {
            for (auto& line : Log::take())
                out_ << "log " << Log::levelName(line.level) << ": " << line.text << "\n";
        } else if (c == "sounds") {
            for (auto& s : takeSoundStarts())
                out_ << "sound " << s.clip << " volume=" << toText(s.volume)
                     << " pitch=" << toText(s.pitch) << "\n";
        } else if (c == "links") {
            for (auto& url : e.takeLinks()) out_ << "link " << url << "\n";
        } else if (c == "screenshot") {
            if (!options_.render) throw ScriptError{l.number, "screenshot needs --render"};
            if (!game_->screenshot(w[1]))
                throw ScriptError{l.number, "could not write the screenshot " + w[1]};
        }
    }

    // The end of the script is the end of the game.
    void finish() {
        ensureStarted();
        game_->quit();
    }
    void quit() {
        if (game_) game_->quit();
    }

private:
    GameObject* find(const Line& l, const std::string& name) {
        if (!Registry::known(name)) throw ScriptError{l.number, "unknown name '" + name + "'"};
        return Registry::find(name);
    }
    void frames(long n) {
        for (long i = 0; i < n; ++i) {
            if (quitSignal()) throw Interrupted{};
            game_->engine().step();
        }
    }
    void doSet(const Line& l) {
        const auto& w = l.words;
        StoreValue v;
        if (w[2] == "int")
            v = std::int32_t(std::stoll(w[3]));
        else if (w[2] == "float")
            v = std::stof(w[3]);
        else
            v = restAfter(l.rest, 3);
        if (game_)
            game_->engine().store().set(w[1], v);
        else
            presets_.push_back({w[1], v});
    }
    bool startScene(const std::string& scene) {
        game_ = std::make_unique<GameSetup>(options_, /*headless=*/true);
        if (game_->alreadyRunning()) throw Refused{game_->error()};
        if (!game_->ok()) throw ScriptError{0, game_->error()};
        for (auto& [k, v] : presets_) game_->engine().store().set(k, v);
        if (!game_->start(scene)) return false;
        frames(1);  // the game's first frame: the scene is built and has begun
        if (options_.firstFrameFd >= 0) {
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
    std::unique_ptr<GameSetup> game_;
    std::vector<std::pair<std::string, StoreValue>> presets_;
};

// Reads every line and checks its shape; on the first malformed line returns "N: problem".
std::string readLines(std::istream& in, std::vector<Line>& lines) {
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        auto words = splitWords(raw);
        if (words.empty()) continue;
        Line l{number, words, raw};
        std::string problem = checkShape(l);
        if (!problem.empty()) return std::to_string(number) + ": " + problem;
        lines.push_back(std::move(l));
    }
    return "";
}

}  // namespace

std::string checkScript(const std::string& text) {
    std::istringstream in(text);
    std::vector<Line> lines;
    return readLines(in, lines);
}

int runScript(const Options& options, std::ostream& out, std::ostream& err) {
    std::ifstream in(options.script);
    if (!in) {
        err << "twirl: cannot read the script " << options.script << "\n";
        return 1;
    }
    std::vector<Line> lines;
    std::string problem = readLines(in, lines);
    if (!problem.empty()) {
        err << options.script << ":" << problem << "\n";
        return 2;
    }
    Run run(options, out);
    try {
        for (auto& l : lines) {
            if (quitSignal()) throw Interrupted{};
            run.exec(l);
        }
        run.finish();
    } catch (const Refused& r) {
        out.flush();
        err << r.message << "\n";
        return 1;
    } catch (const Interrupted&) {
        run.quit();
        out.flush();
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
