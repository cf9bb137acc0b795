#pragma once
// The game binary as a child process, for the tests of what survives kills, signals, a second
// copy and files the game may not write: started with its arguments, the writes it reports
// (--report-writes) on a pipe, its standard error captured, and optionally as another user.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace gameproc {

// The temporary folder, or /tmp where another user could not reach into it (the tests' own
// temporary folder may be private, as one made by mkdtemp is): the runs as an unprivileged user
// need their files in a place that user can enter.
inline std::filesystem::path publicTemp() {
    namespace fs = std::filesystem;
    const fs::path tmp = fs::temp_directory_path();
    for (fs::path p = tmp; !p.empty(); p = p.parent_path()) {
        std::error_code ec;
        const auto perms = fs::status(p, ec).permissions();
        if (ec || (perms & fs::perms::others_exec) == fs::perms::none) return "/tmp";
        if (p == p.root_path()) break;
    }
    return tmp;
}

// The game binary as another user can run it: the build tree may sit in a folder only its owner
// may enter, so those runs get a copy of it in a folder of its own that everyone can reach (made
// once, removed when the tests end). The game needs nothing else from the build tree.
inline const std::string& binaryFor(bool otherUser) {
    namespace fs = std::filesystem;
    static const std::string own = TWIRL_BINARY;
    if (!otherUser) return own;
    struct Copy {
        fs::path dir;
        std::string binary;
        Copy() {
            std::string tmpl = (publicTemp() / "twirl-bin-XXXXXX").string();
            if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
            dir = tmpl;
            fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
            binary = (dir / "twirl").string();
            fs::copy_file(TWIRL_BINARY, binary);
            fs::permissions(binary, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
        }
        ~Copy() {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    };
    static const Copy copy;
    return copy.binary;
}

struct Launch {
    std::vector<std::string> args;  // after the binary's name
    bool reportWrites = true;       // adds --report-writes FD
    std::optional<uid_t> uid;       // run as this user (and its group), dropping root
    std::optional<rlim_t> fileSizeLimit;  // RLIMIT_FSIZE: no file may grow past this
    std::vector<std::string> env;   // NAME=VALUE added to the environment
};

struct Child {
    pid_t pid = -1;
    int reportFd = -1;  // the reported writes, one line each
    int errFd = -1;     // standard error
    int outFd = -1;     // standard output
    std::string report, err, out;

    // Reads what is reported until `line` has been seen (true) or the child has gone quiet for
    // `seconds` or ended (false).
    bool waitFor(const std::string& line, double seconds = 60) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (report.find(line) == std::string::npos) {
            if (std::chrono::steady_clock::now() > until || !pump(50)) return false;
        }
        return true;
    }
    // Reads whatever is there; false once the report pipe has closed.
    bool pump(int timeoutMs) {
        struct pollfd p[3] = {{reportFd, POLLIN, 0}, {errFd, POLLIN, 0}, {outFd, POLLIN, 0}};
        if (poll(p, 3, timeoutMs) <= 0) return true;
        bool open = true;
        char buf[65536];
        std::string* into[3] = {&report, &err, &out};
        for (int i = 0; i < 3; ++i) {
            if (p[i].fd < 0 || !(p[i].revents & (POLLIN | POLLHUP))) continue;
            ssize_t n = read(p[i].fd, buf, sizeof buf);
            if (n > 0) {
                into[i]->append(buf, std::size_t(n));
            } else if (i == 0) {
                open = false;
            } else {
                close(p[i].fd);
                (i == 1 ? errFd : outFd) = -1;
            }
        }
        return open;
    }
    // Waits for the end; returns the wait status. Everything still reported is read first.
    int finish() {
        while (pump(100)) {
        }
        char buf[65536];
        ssize_t n;
        for (auto [fd, into] : {std::pair{errFd, &err}, std::pair{outFd, &out}}) {
            if (fd < 0) continue;
            while ((n = read(fd, buf, sizeof buf)) > 0) into->append(buf, std::size_t(n));
            close(fd);
        }
        close(reportFd);
        int status = 0;
        waitpid(pid, &status, 0);
        return status;
    }
};

inline Child start(const Launch& launch) {
    const std::string binary = binaryFor(launch.uid.has_value());
    int rep[2], err[2], out[2];
    if (pipe2(rep, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        int reportFd = dup(rep[1]);  // without close-on-exec: the game writes to it
        dup2(err[1], 2);
        dup2(out[1], 1);
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        for (const std::string& e : launch.env) putenv(const_cast<char*>(e.c_str()));
        if (launch.fileSizeLimit) {
            signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of killing
            rlimit r{*launch.fileSizeLimit, *launch.fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &r);
        }
        if (launch.uid) {
            gid_t gid = *launch.uid;
            if (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 ||
                setresuid(*launch.uid, *launch.uid, *launch.uid) != 0)
                _exit(126);
        }
        std::vector<std::string> args{binary};
        args.insert(args.end(), launch.args.begin(), launch.args.end());
        if (launch.reportWrites) {
            args.push_back("--report-writes");
            args.push_back(std::to_string(reportFd));
        }
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    close(rep[1]);
    close(err[1]);
    close(out[1]);
    return {pid, rep[0], err[0], out[0]};
}

// Runs to the end: the child with its report, standard error and wait status.
struct Result {
    int status;
    std::string report, err, out;
    bool exited(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
};
inline Result run(const Launch& launch) {
    Child c = start(launch);
    int status = c.finish();
    return {status, c.report, c.err, c.out};
}

// An unprivileged user for the permission cases: as root, file permissions do not apply, so
// those runs drop to "nobody". Nothing when the tests already run as another user.
inline std::optional<uid_t> unprivileged() {
    if (geteuid() != 0) return std::nullopt;
    return uid_t(65534);
}

// Whether a child can drop to that user here (some containers forbid it) and then run the game
// (its copy for other users).
inline bool canDropTo(uid_t uid) {
    const std::string& binary = binaryFor(true);
    pid_t pid = fork();
    if (pid == 0) {
        gid_t gid = uid;
        _exit(setgroups(0, nullptr) == 0 && setresgid(gid, gid, gid) == 0 &&
                      setresuid(uid, uid, uid) == 0 && access(binary.c_str(), X_OK) == 0
                  ? 0
                  : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh folder under the temporary directory, removed with the object.
class Folder {
  public:
    explicit Folder(const std::string& what) {
        std::string tmpl = (publicTemp() / ("twirl-" + what + "-XXXXXX")).string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
        path_ = tmpl;
        // Other users (the unprivileged runs) must reach into it.
        std::filesystem::permissions(path_, std::filesystem::perms::all);
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

inline std::string writeScript(const Folder& f, const std::string& name, const std::string& text) {
    std::string path = f / name;
    std::ofstream(path) << text;
    return path;
}

}  // namespace gameproc
