#include "platform/Log.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>

namespace {
// Asset generation may log from its worker thread; everything else logs from the main thread.
std::mutex& guard() {
    static std::mutex m;
    return m;
}
}  // namespace

// The recorder the lines go to, if any (under the guard).
struct LogRecording {
    static LogRecorder*& current() {
        static LogRecorder* r = nullptr;
        return r;
    }
    static void keep(LogLevel level, std::string_view text) {
        LogRecorder* r = current();
        if (!r) return;
        auto& lines = r->lines_;
        // Bounded, so a very long session cannot grow the capture without end.
        if (lines.size() > 100000) lines.erase(lines.begin(), lines.begin() + 50000);
        lines.push_back({level, std::string(text)});
    }
};

namespace {
bool& echo() {
    static bool e = false;
    return e;
}

struct LogFile {
    std::string path;
    std::FILE* file = nullptr;
    std::uintmax_t size = 0;
    std::uintmax_t rotateBytes = 0;

    void close() {
        if (file) std::fclose(file);
        file = nullptr;
    }
    bool open() {
        file = std::fopen(path.c_str(), "a");
        if (!file) return false;
        std::error_code ec;
        size = std::filesystem::file_size(path, ec);
        if (ec) size = 0;
        return true;
    }
    // The full file moves aside to path.1; a rename that fails starts the file over instead.
    void rotate() {
        close();
        std::error_code ec;
        std::filesystem::rename(path, path + ".1", ec);
        if (ec) std::filesystem::resize_file(path, 0, ec);
        open();
    }
    void append(LogLevel level, std::string_view text) {
        if (!file) return;
        if (size >= rotateBytes) rotate();
        if (!file) return;
        const std::time_t t = std::time(nullptr);
        std::tm utc{};
        gmtime_r(&t, &utc);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
        int n = std::fprintf(file, "%s %s: %.*s\n", stamp, Log::levelName(level), int(text.size()),
                             text.data());
        std::fflush(file);  // a crash keeps what led to it
        if (n > 0) size += std::uintmax_t(n);
    }
};
LogFile& logFile() {
    static LogFile f;
    return f;
}

void writeLine(LogLevel level, std::string_view text, bool forPlayer) {
    std::lock_guard lock(guard());
    LogRecording::keep(level, text);
    logFile().append(level, text);
    if (echo() || forPlayer)
        std::fprintf(stderr, "%s: %.*s\n", Log::levelName(level), int(text.size()), text.data());
}
}  // namespace

namespace Log {
const char* levelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}
void write(LogLevel level, std::string_view text) { writeLine(level, text, false); }
void info(std::string_view text) { write(LogLevel::Info, text); }
void warning(std::string_view text) { write(LogLevel::Warning, text); }
void error(std::string_view text) { write(LogLevel::Error, text); }
void warningForPlayer(std::string_view text) { writeLine(LogLevel::Warning, text, true); }
void errorForPlayer(std::string_view text) { writeLine(LogLevel::Error, text, true); }
std::vector<LogLine> take() {
    std::lock_guard lock(guard());
    std::vector<LogLine> out;
    if (LogRecorder* r = LogRecording::current()) out.swap(r->lines_);
    return out;
}
void setEcho(bool e) { echo() = e; }
void clear() {
    std::lock_guard lock(guard());
    if (LogRecorder* r = LogRecording::current()) r->lines_.clear();
}
bool setFile(const std::string& path, std::uintmax_t rotateBytes) {
    std::lock_guard lock(guard());
    LogFile& f = logFile();
    f.close();
    f.path = path;
    f.rotateBytes = rotateBytes;
    if (path.empty()) return true;
    return f.open();
}
}  // namespace Log

LogRecorder::LogRecorder() {
    std::lock_guard lock(guard());
    previous_ = LogRecording::current();
    LogRecording::current() = this;
}

LogRecorder::~LogRecorder() {
    std::lock_guard lock(guard());
    // Recorders end in the reverse order of their making; one that ends out of turn just leaves.
    LogRecorder** link = &LogRecording::current();
    while (*link && *link != this) link = &(*link)->previous_;
    if (*link) *link = previous_;
}
