#pragma once
// Internal to the SDL backend: holds back what libraries print to stderr while they probe the
// machine (ALSA without a card, Wayland without a session), so that a missing device shows as
// our one line instead of a screenful. The caller decides whether the text is worth passing on.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

class StderrCapture {
  public:
    StderrCapture() {
        std::fflush(stderr);
        file_ = std::tmpfile();
        saved_ = dup(STDERR_FILENO);
        if (file_ && saved_ >= 0 && dup2(fileno(file_), STDERR_FILENO) >= 0) active_ = true;
    }
    ~StderrCapture() { finish(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Puts stderr back and returns what was written meanwhile.
    std::string finish() {
        std::string text;
        if (active_) {
            std::fflush(stderr);
            dup2(saved_, STDERR_FILENO);
            active_ = false;
            std::rewind(file_);
            char buf[4096];
            for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, file_)) > 0;)
                text.append(buf, n);
        }
        if (saved_ >= 0) close(saved_);
        saved_ = -1;
        if (file_) std::fclose(file_);
        file_ = nullptr;
        return text;
    }

  private:
    std::FILE* file_ = nullptr;
    int saved_ = -1;
    bool active_ = false;
};
