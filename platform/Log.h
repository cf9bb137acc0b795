#pragma once
// The engine log: information, warning and error lines. Every line is kept for the runner's `log`
// query and for tests; it also goes to the log file when one is set (the game's twirl.log) and
// to stderr when echoing is on (--verbose). The few lines a player must see (no sound device,
// progress cannot be saved) reach stderr in any case.
#include <cstdint>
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
// Lines the player must read even without --verbose: on stderr as well as in the log.
void warningForPlayer(std::string_view text);
void errorForPlayer(std::string_view text);

// Lines written since the last take (and clears them).
std::vector<LogLine> take();
// Whether lines are echoed to stderr as they are written.
void setEcho(bool echo);
void clear();
const char* levelName(LogLevel level);  // "info", "warning", "error"

// Appends every line, with its UTC time, to the file at `path` (empty: no file). When the file
// reaches `rotateBytes` it becomes `path`.1 (replacing an older one) and a new file starts.
// False when the file cannot be opened; the log then has no file.
bool setFile(const std::string& path, std::uintmax_t rotateBytes = 1024 * 1024);
}  // namespace Log
