/*
 * Turns the command line into an Options value and holds the fixed texts for help, version and a
 * bad argument. parseOptions walks argv once from left to right; an option that needs a value
 * takes the next word through the `value` lambda. The first bad argument ends the parse with a
 * bare message in `error`, which optionErrorLine wraps for printing. A rule that spans two options
 * is checked after the loop, so their order on the line does not matter.
 */
#include "app/Options.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

// The defaults quoted here, such as 450x800 and auto, are set as initial values in Options; change
// both together.
const char* usageText() {
    return "usage: twirl [options]\n"
           "  --data-dir DIR     where progress is saved (default $XDG_DATA_HOME/twirl,\n"
           "                     else ~/.local/share/twirl)\n"
           "  --fullscreen       start in fullscreen (F11 toggles)\n"
           "  --window WxH       window size in pixels (default 450x800; shrunk to fit\n"
           "                     the display)\n"
           "  --renderer NAME    auto, software or gles2 (default auto)\n"
           "  --supersample N    draw N x N pixels per screen pixel for smooth edges, 1 to 4\n"
           "                     (default 2 on a GPU, 1 when drawing on the CPU; less, and\n"
           "                     said on stderr, where the frame would pass 5120 pixels a side)\n"
           "  --script FILE      play a script headless and print its queries\n"
           "  --render           with --script: draw offscreen so `screenshot` works\n"
           "  --timedemo FILE    play a script drawing every frame offscreen as fast as it can;\n"
           "                     a line per `phase` of it, and the last line for all frames,\n"
           "                     give the frame times and processor time\n"
           "  --seed N           seed of the random numbers (default: time; scripts: 1)\n"
           "  --verbose          the game's log on stderr too (it always goes to twirl.log\n"
           "                     in the data folder)\n"
           "  --version          the version of Twirl\n"
           "  --help             this text\n";
}

// Expects a message without prefix or newline, as parseOptions leaves it: "--seed needs a value"
// becomes "twirl: --seed needs a value (twirl --help lists the options)".
std::string optionErrorLine(const std::string& error) {
    return "twirl: " + error + " (twirl --help lists the options)\n";
}

// The literals are joined at compile time, so TWIRL_VERSION has to be a string literal.
const char* versionText() { return "twirl " TWIRL_VERSION "\n"; }

namespace {
// Decimal digits only (no sign, no spaces, nothing after), within 64 bits.
std::optional<unsigned long long> wholeNumber(const std::string& v) {
    // Checked before strtoull, which would skip leading spaces and accept a sign: "-1" would come
    // back as 18446744073709551615.
    if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    // strtoull reports overflow through errno and never clears it, so an old ERANGE would refuse a
    // good number.
    errno = 0;
    char* end = nullptr;
    unsigned long long n = std::strtoull(v.c_str(), &end, 10);
    if (errno == ERANGE || *end) return std::nullopt;
    return n;
}
}  // namespace

// A repeated option overwrites its earlier value, except --script and --timedemo, which share one
// field and are refused the second time.
std::optional<Options> parseOptions(int argc, char** argv, std::string& error) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Advances the loop's own `i`, so the value is not read again as an option. The next word
        // is taken whatever it looks like: `--data-dir --verbose` names a folder "--verbose".
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--script" || a == "--timedemo") {
            if (!o.script.empty()) {
                error = "give one of --script and --timedemo, once";
                return std::nullopt;
            }
            if (!value(o.script)) return std::nullopt;
            // Setting render here gives a timed run its drawing without a separate --render.
            if (a == "--timedemo") o.timedemo = o.render = true;
        } else if (a == "--data-dir") {
            if (!value(o.dataDir)) return std::nullopt;
        } else if (a == "--seed") {
            if (!value(v)) return std::nullopt;
            auto s = wholeNumber(v);
            if (!s) {
                error = "--seed takes a whole number from 0 to 18446744073709551615, not '" + v + "'";
                return std::nullopt;
            }
            // Stays empty when the option is absent, so a given seed of 0 can be told from no
            // seed.
            o.seed = *s;
        } else if (a == "--render") {
            o.render = true;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--window") {
            if (!value(v)) return std::nullopt;
            std::size_t x = v.find_first_of("xX");
            // "450x800" splits at index 3 into "450" and "800". Without an x both halves are empty
            // and meet the same error; a second x, as in "1x2x3", fails the digit check of the
            // height.
            auto w = x == std::string::npos ? std::nullopt : wholeNumber(v.substr(0, x));
            auto h = x == std::string::npos ? std::nullopt : wholeNumber(v.substr(x + 1));
            if (!w || !h || *w < 100 || *h < 100 || *w > 16384 || *h > 16384) {
                error = "--window takes WIDTHxHEIGHT (at least 100x100, at most 16384x16384), not '" + v + "'";
                return std::nullopt;
            }
            o.windowWidth = int(*w);
            o.windowHeight = int(*h);
        } else if (a == "--renderer") {
            if (!value(o.renderer)) return std::nullopt;
            if (o.renderer != "auto" && o.renderer != "software" && o.renderer != "gles2") {
                error = "--renderer takes auto, software or gles2, not '" + o.renderer + "'";
                return std::nullopt;
            }
        } else if (a == "--first-frame-fd" || a == "--report-writes") {
            if (!value(v)) return std::nullopt;
            auto fd = wholeNumber(v);
            // The upper bound is tested first, so the cast to int cannot overflow. fcntl then
            // gives -1 for a descriptor that is not open.
            if (!fd || *fd > 1000000 || fcntl(int(*fd), F_GETFD) == -1) {
                error = a + " takes an open file descriptor, not '" + v + "'";
                return std::nullopt;
            }
            if (a == "--report-writes")
                o.reportWrites = int(*fd);
            else
                o.firstFrameFd = int(*fd);
        } else if (a == "--supersample") {
            if (!value(v)) return std::nullopt;
            char* end = nullptr;
            errno = 0;
            float f = std::strtof(v.c_str(), &end);
            // Digits and one point only: no signs, exponents, hex or spaces.
            bool plain = !v.empty() && v.find_first_not_of("0123456789.") == std::string::npos &&
                         std::count(v.begin(), v.end(), '.') <= 1 && v.front() != '.' && v.back() != '.';
            // Fractions such as 1.5 pass, while ".5", "2." and "1e0" are not plain.
            if (!plain || *end || errno || !(f >= 1 && f <= 4)) {
                error = "--supersample takes a number from 1 to 4, not '" + v + "'";
                return std::nullopt;
            }
            o.supersample = f;
        } else {
            error = "unknown option '" + a + "'";
            return std::nullopt;
        }
    }
    // --timedemo fills `script` too, so it passes this check.
    if (o.render && o.script.empty()) {
        error = "--render goes with --script";
        return std::nullopt;
    }
    return o;
}
