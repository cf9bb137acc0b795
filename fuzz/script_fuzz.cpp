// Fuzz target: any bytes as a script. The reader must never crash: a script is either accepted
// or refused with one "N: problem" naming a line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/Runner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string problem = checkScript(text);
    if (!problem.empty() && (problem[0] < '1' || problem[0] > '9')) __builtin_trap();
    return 0;
}
