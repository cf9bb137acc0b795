#pragma once
// The command line of `twirl`.
#include <optional>
#include <string>

struct Options {
    std::string script;        // --script FILE: play a script headless
    bool timedemo = false;     // --timedemo FILE: play it drawing and timing every frame
    std::string dataDir;       // --data-dir DIR (default: the XDG data folder)
    std::optional<unsigned long long> seed;  // --seed N
    bool render = false;       // --render: draw offscreen so `screenshot` works
    bool verbose = false;      // --verbose: the game's log on stderr as well
    bool fullscreen = false;   // --fullscreen
    int windowWidth = 450, windowHeight = 800;  // --window WxH
    std::string renderer = "auto";  // --renderer auto|software|gles2
    float supersample = 0;     // --supersample N: pixels drawn per logical pixel (0: the renderer's)
    std::optional<int> reportWrites;  // --report-writes FD (tests): store writes on an open descriptor
    int firstFrameFd = -1;     // --first-frame-fd FD (benchmarks): a byte once the first frame is drawn
    bool help = false;
    bool version = false;  // --version
};

// Parses argv; on a bad argument returns nothing and fills `error`.
std::optional<Options> parseOptions(int argc, char** argv, std::string& error);
const char* usageText();
// The one line (with its newline) that a bad argument prints before the exit with status 2.
std::string optionErrorLine(const std::string& error);
const char* versionText();  // "twirl 1.0.0\n"
