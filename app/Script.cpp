/*
 * Turns script text into typed commands, all or nothing. For each line, parse splits off the
 * words, finds the first one in kCommands and passes the rest as Args to that row's parse
 * function. The checks in Args throw Malformed with the row's usage or a more exact text; parse
 * catches it, adds the line number and drops the lines read so far. framesOf answers separately
 * how many frames a command runs and has to agree with what the runner does.
 */
#include "app/Script.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <istream>
#include <limits>
#include <sstream>
#include <string_view>
#include <system_error>

#include "platform/Format.h"

namespace script {
namespace {

// The pointer stays within this many logical pixels of the screen: far beyond any real gesture,
// and small enough that whatever the game computes from the movement stays a sane number.
constexpr float kMaxCoordinate = 100000;
constexpr long kMaxFrames = 100000000;
// Just under this limit a wait comes to about 600000000 frames, which still fits a 32-bit long.
constexpr float kMaxWait = 1e7f;
// A float holds every whole number up to 16777216 exactly, so the runner's step counter stays
// exact in its float division.
constexpr long kMaxDragSteps = 1000000;

// Carries the problem without a line number; thrown through Args and caught in parse.
struct Malformed {
    std::string problem;
};

// The words of one line (a word starting with '#' ends it) and the raw text, read by position.
class Args {
public:
    // `words` must hold at least the command word, since size() subtracts one from an unsigned
    // count. parse skips empty lines for this reason.
    Args(std::vector<std::string> words, std::string raw, std::string usage)
        : words_(std::move(words)), raw_(std::move(raw)), usage_(std::move(usage)) {}

    // Arguments after the command word.
    std::size_t size() const { return words_.size() - 1; }
    // at() throws std::out_of_range, which parse does not catch, so a row checks the argument
    // count before it reads a word.
    const std::string& word(std::size_t i) const { return words_.at(i + 1); }

    [[noreturn]] void fail(const std::string& problem) const { throw Malformed{problem}; }
    [[noreturn]] void fail() const { fail(usage_); }

    void expect(std::size_t n) const {
        if (size() != n) fail();
    }
    long long integer(std::size_t i, long long lo, long long hi) const {
        return integer(i, lo, hi, usage_);
    }
    long long integer(std::size_t i, long long lo, long long hi, const std::string& problem) const {
        const std::string& s = word(i);
        long long v = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        // from_chars stops at the first character it cannot use, so the end test refuses "12x" and
        // "5.0". It takes a minus sign, but no plus and no leading space; overflow shows in `ec`.
        if (ec != std::errc() || end != s.data() + s.size() || v < lo || v > hi) fail(problem);
        return v;
    }
    // A finite number within [lo, hi]; "inf", "nan" and values a float cannot hold are refused.
    float number(std::size_t i, float lo, float hi) const { return number(i, lo, hi, usage_); }
    float number(std::size_t i, float lo, float hi, const std::string& problem) const {
        const std::string& s = word(i);
        float v = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        // from_chars reads "nan" as a number, and NaN compares false with both bounds, so isfinite
        // has to stop it. Exponents such as 1e3 are accepted.
        if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v) || v < lo || v > hi)
            fail(problem);
        return v;
    }
    float coordinate(std::size_t i) const {
        return number(i, -kMaxCoordinate, kMaxCoordinate,
                      usage_ + " (numbers from -" + toText(kMaxCoordinate) + " to " +
                          toText(kMaxCoordinate) + ")");
    }

    // Everything from argument i on, as written (spaces kept), trimmed; quotes around it go.
    std::string rest(std::size_t i) const {
        // Skips the command word and i arguments in the raw line. For `set name string "a b"` and
        // i = 2 the loop passes `set`, `name` and `string`, and what remains is the quoted text.
        std::size_t pos = 0;
        for (std::size_t k = 0; k <= i; ++k) {
            pos = raw_.find_first_not_of(" \t", pos);
            pos = raw_.find_first_of(" \t", pos);
            if (pos == std::string::npos) return "";
        }
        std::size_t start = raw_.find_first_not_of(" \t", pos);
        std::string r = start == std::string::npos ? "" : raw_.substr(start);
        while (!r.empty() && (r.back() == ' ' || r.back() == '\t' || r.back() == '\r')) r.pop_back();
        // Only one outer pair goes, after the trimming, so spaces inside the quotes survive and
        // `""` gives an empty value. A lone quote stays as written.
        if (r.size() >= 2 && r.front() == '"' && r.back() == '"') r = r.substr(1, r.size() - 2);
        return r;
    }

private:
    std::vector<std::string> words_;
    std::string raw_;
    std::string usage_;
};

Command parseSet(const Args& a) {
    // A minimum and not an exact count, because a string value may run over several words.
    if (a.size() < 3) a.fail();
    const std::string& type = a.word(1);
    if (type == "int") {
        const std::string problem = "set KEY int takes a 32-bit whole number";
        if (a.size() != 3) a.fail(problem);
        // The bounds make the cast to 32 bits lossless.
        return Set{a.word(0), std::int32_t(a.integer(2, INT32_MIN, INT32_MAX, problem))};
    }
    if (type == "float") {
        const std::string problem = "set KEY float takes a number";
        if (a.size() != 3) a.fail(problem);
        constexpr float kMax = std::numeric_limits<float>::max();
        return Set{a.word(0), a.number(2, -kMax, kMax, problem)};
    }
    // The value comes from the raw line, so `a #b` keeps its '#'. A value that starts with '#' is
    // cut off as a comment before the count above and is refused.
    if (type == "string") return Set{a.word(0), a.rest(2)};
    a.fail("set takes int, float or string, not '" + type + "'");
}

Command parseDrag(const Args& a) {
    a.expect(5);
    Drag d{a.coordinate(0), a.coordinate(1), a.coordinate(2), a.coordinate(3), 0};
    // At least 1, because the runner divides by the step count. Read apart from the coordinates to
    // give its own message.
    d.steps = long(a.integer(4, 1, kMaxDragSteps, "drag takes a frame count N >= 1"));
    return d;
}

// The names of `key`: what the window's keys give.
Command parseKey(const Args& a) {
    // A name added here also belongs in the usage text of the `key` row, which is what a wrong
    // name prints.
    static const std::pair<const char*, Key> kKeys[] = {
        {"Escape", Key::Back},       {"AC_Back", Key::Back}, {"PageUp", Key::PageUp},
        {"PageDown", Key::PageDown}, {"Up", Key::Up},        {"Down", Key::Down},
        {"Home", Key::Home},         {"End", Key::End},      {"F11", Key::F11},
        {"F12", Key::F12}};
    a.expect(1);
    for (auto& [name, key] : kKeys)
        if (a.word(0) == name) return KeyPress{key};
    a.fail();
}

// A command that takes one word, NAME or FILE.
template <class C>
Command oneWord(const Args& a) {
    // Quotes do not join words here, so a name or file with a space in it counts as two and is
    // refused.
    a.expect(1);
    return C{a.word(0)};
}
template <class C>
Command nothing(const Args& a) {
    a.expect(0);
    return C{};
}

// `parse` is a plain function pointer, so a lambda in the table cannot capture anything.
struct Row {
    std::string_view name;
    std::string_view usage;  // the problem reported for a line of the wrong shape
    Command (*parse)(const Args&);
};

// One row per command.
const Row kCommands[] = {
    {"set", "set takes KEY int|float|string VALUE", parseSet},
    {"start", "start takes a scene name", oneWord<Start>},
    {"frames", "frames takes a count",
     [](const Args& a) -> Command {
         a.expect(1);
         // Zero is allowed and runs no frame.
         return Frames{long(a.integer(0, 0, kMaxFrames))};
     }},
    {"wait", "wait takes seconds",
     [](const Args& a) -> Command {
         a.expect(1);
         float seconds = a.number(0, 0, kMaxWait);
         // number() lets the upper bound itself through; this makes the limit exclusive.
         if (seconds >= kMaxWait) a.fail();
         // Rounded to the nearest frame at 60 per second: 0.5 gives 30, 0.01 (0.6 of a frame)
         // gives 1 and 0.008 (0.48) gives 0.
         return Frames{std::lround(double(seconds) * 60.0)};
     }},
    {"down", "down takes X Y",
     [](const Args& a) -> Command {
         a.expect(2);
         return Down{a.coordinate(0), a.coordinate(1)};
     }},
    {"move", "move takes X Y",
     [](const Args& a) -> Command {
         a.expect(2);
         return Move{a.coordinate(0), a.coordinate(1)};
     }},
    {"up", "up takes nothing", nothing<Up>},
    {"drag", "drag takes X1 Y1 X2 Y2 N", parseDrag},
    {"tap", "tap takes one argument", oneWord<Tap>},
    {"key", "key takes Escape, AC_Back, PageUp, PageDown, Up, Down, Home, End, F11 or F12", parseKey},
    {"wheel", "wheel takes notches (up positive)",
     [](const Args& a) -> Command {
         a.expect(1);
         // Fractions of a notch are accepted; the limit is the one for coordinates.
         return Wheel{a.number(0, -kMaxCoordinate, kMaxCoordinate)};
     }},
    {"get", "get takes one argument", oneWord<Get>},
    {"text", "text takes one argument", oneWord<Text>},
    {"shown", "shown takes one argument", oneWord<Shown>},
    {"pos", "pos takes one argument", oneWord<Pos>},
    {"scale", "scale takes one argument", oneWord<Scale>},
    {"rot", "rot takes one argument", oneWord<Rot>},
    {"scene", "scene takes nothing", nothing<Scene>},
    {"log", "log takes nothing", nothing<Log>},
    {"sounds", "sounds takes nothing", nothing<Sounds>},
    {"links", "links takes nothing", nothing<Links>},
    {"screenshot", "screenshot takes one argument", oneWord<Screenshot>},
    {"phase", "phase takes one name", oneWord<Phase>},
};

std::vector<std::string> splitWords(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string w;
    // Splits at any white space, which includes the '\r' of a Windows line ending.
    while (in >> w) {
        // Only a '#' at the start of a word begins a comment; "a#b" stays one word.
        if (w[0] == '#') break;
        out.push_back(w);
    }
    return out;
}

}  // namespace

Parsed parse(std::istream& in) {
    Parsed result;
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        // Counted before blank and comment lines are skipped, so the number matches the line in
        // the file.
        ++number;
        std::vector<std::string> words = splitWords(raw);
        if (words.empty()) continue;
        const Row* row = nullptr;
        for (const Row& r : kCommands)
            if (r.name == words[0]) row = &r;
        if (!row) {
            result.problem = std::to_string(number) + ": unknown command '" + words[0] + "'";
            break;
        }
        try {
            // `words` is moved from here, so nothing after this may read it; `raw` is copied
            // because getline reuses it.
            Args args(std::move(words), raw, std::string(row->usage));
            result.lines.push_back({number, row->parse(args)});
        } catch (const Malformed& m) {
            result.problem = std::to_string(number) + ": " + m.problem;
            break;
        }
    }
    // A caller never sees half a script next to a problem.
    if (!result.problem.empty()) result.lines.clear();
    return result;
}

Parsed parse(const std::string& text) {
    std::istringstream in(text);
    return parse(in);
}

// Leaves out the extra frame that runs when a command starts the splash implicitly: `frames 10` as
// the first line counts as 10 here.
long framesOf(const Command& command) {
    if (auto* f = std::get_if<Frames>(&command)) return f->count;
    // The extra one is the frame after the press, before the first move.
    if (auto* d = std::get_if<Drag>(&command)) return d->steps + 1;
    if (std::holds_alternative<Start>(command) || std::holds_alternative<Tap>(command) ||
        std::holds_alternative<KeyPress>(command) || std::holds_alternative<Wheel>(command))
        return 1;
    // Pointer presses, moves and queries take effect without a frame of their own.
    return 0;
}

}  // namespace script
