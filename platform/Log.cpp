#include "platform/Log.h"

#include <cstdio>
#include <mutex>

namespace {
// Asset generation may log from its worker thread; everything else logs from the main thread.
std::mutex& guard() {
    static std::mutex m;
    return m;
}
std::vector<LogLine>& lines() {
    static std::vector<LogLine> l;
    return l;
}
bool& echo() {
    static bool e = false;
    return e;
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
void write(LogLevel level, std::string_view text) {
    std::lock_guard lock(guard());
    // Bounded, so a very long session cannot grow the capture without end.
    if (lines().size() > 100000) lines().erase(lines().begin(), lines().begin() + 50000);
    lines().push_back({level, std::string(text)});
    if (echo()) std::fprintf(stderr, "%s: %.*s\n", levelName(level), int(text.size()), text.data());
}
void info(std::string_view text) { write(LogLevel::Info, text); }
void warning(std::string_view text) { write(LogLevel::Warning, text); }
void error(std::string_view text) { write(LogLevel::Error, text); }
std::vector<LogLine> take() {
    std::lock_guard lock(guard());
    std::vector<LogLine> out;
    out.swap(lines());
    return out;
}
void setEcho(bool e) { echo() = e; }
void clear() {
    std::lock_guard lock(guard());
    lines().clear();
}
}  // namespace Log
