#pragma once
// The engine log: information, warning and error lines. Every line is kept for the runner's `log`
// query and for tests; the real game also prints them to stderr.
#include <string>
#include <string_view>
#include <vector>

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

namespace Log {
void info(std::string_view text);
void warning(std::string_view text);
void error(std::string_view text);
void write(LogLevel level, std::string_view text);

// Lines written since the last take (and clears them).
std::vector<LogLine> take();
// Whether lines are echoed to stderr as they are written.
void setEcho(bool echo);
void clear();
const char* levelName(LogLevel level);  // "info", "warning", "error"
}  // namespace Log
