#pragma once
// The engine log: information, warning and error lines. A line goes to the log file when one is
// set (the game's twirl.log), to stderr when echoing is on (--verbose), and to the recorder when
// one is installed (the runner's `log` query and tests; the game itself keeps no lines). The few lines a player must see (no sound device,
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

// Lines the recorder kept since the last take (and clears them); none without a recorder.
std::vector<LogLine> take();
// Whether lines are echoed to stderr as they are written.
void setEcho(bool echo);
void clear();  // drops what the recorder kept
const char* levelName(LogLevel level);  // "info", "warning", "error"

// Appends every line, with its UTC time, to the file at `path` (empty: no file). When the file
// reaches `rotateBytes` it becomes `path`.1 (replacing an older one) and a new file starts.
// False when the file cannot be opened; the log then has no file.
bool setFile(const std::string& path, std::uintmax_t rotateBytes = 1024 * 1024);
}  // namespace Log

// Keeps the lines written while it exists (at most the last 100000), for Log::take(). One recorder
// at a time: a new one takes over until it goes.
class LogRecorder {
public:
    LogRecorder();
    ~LogRecorder();
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

private:
    friend std::vector<LogLine> Log::take();
    friend void Log::clear();
    friend struct LogRecording;
    std::vector<LogLine> lines_;
    LogRecorder* previous_ = nullptr;
};
