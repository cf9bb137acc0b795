// Links open in the desktop's browser through xdg-open, started with an argument list: the URL
// is one argument and never meets a shell.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/Log.h"
#include "platform/backend/sdl/SdlPlatform.h"

extern char** environ;

namespace {

// An absolute URL: a scheme ("https", "market"), a colon, no blanks or control characters. This
// also keeps xdg-open from reading the argument as an option.
bool plausibleUrl(const std::string& url) {
    const auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == url.size()) return false;
    if (!std::isalpha(static_cast<unsigned char>(url[0]))) return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = url[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    }
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

class SystemLinkOpener final : public LinkOpener {
  public:
    ~SystemLinkOpener() override { reap(); }

    void open(const std::string& url) override {
        reap();
        if (!plausibleUrl(url)) {
            Log::warning("not opening \"" + url + "\": it is not a URL");
            return;
        }
        std::string program = "xdg-open";
        std::vector<char*> argv = {program.data(), const_cast<char*>(url.c_str()), nullptr};
        pid_t pid = 0;
        const int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
        if (rc != 0) {
            Log::warning("cannot open " + url + ": xdg-open does not start (" + std::strerror(rc) +
                         ")");
            return;
        }
        children_.push_back(pid);
    }

  private:
    // xdg-open returns at once (the browser detaches); collect it so no zombie stays behind.
    void reap() {
        for (auto it = children_.begin(); it != children_.end();) {
            int status = 0;
            const pid_t r = waitpid(*it, &status, WNOHANG);
            if (r == *it || (r < 0 && errno != EINTR))
                it = children_.erase(it);
            else
                ++it;
        }
    }
    std::vector<pid_t> children_;
};

}  // namespace

std::unique_ptr<LinkOpener> createSystemLinkOpener() {
    return std::make_unique<SystemLinkOpener>();
}
