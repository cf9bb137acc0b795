// Fuzz target: any bytes as a script, read and then played. The reader must never crash: a
// script is either refused with one "N: problem" naming a line, or played to its end or to one
// error line (status 2), never an abort. Scripts that would run longer than a few seconds of
// game time are only read, so a search spends its time on many scripts rather than long ones.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "app/Runner.h"
#include "platform/Log.h"

namespace {
constexpr long kMaxFrames = 600;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    script::Parsed parsed = script::parse(text);
    if (!parsed.problem.empty()) {
        if (parsed.problem[0] < '1' || parsed.problem[0] > '9') __builtin_trap();
        return 0;
    }
    long frames = 0;
    for (const auto& line : parsed.lines) frames += script::framesOf(line.command);
    if (frames > kMaxFrames) return 0;

    Options options;
    options.script = "fuzz.twirl";
    std::ostringstream out, err;
    int status = runLines(parsed.lines, options, out, err);
    std::string e = err.str();
    if (status == 0 && !e.empty()) __builtin_trap();
    if (status == 2 && (e.empty() || e.find('\n') != e.size() - 1)) __builtin_trap();
    if (status != 0 && status != 2) __builtin_trap();
    Log::clear();
    return 0;
}
