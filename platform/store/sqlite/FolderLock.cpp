#include "platform/store/sqlite/FolderLock.h"

#include "platform/Log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {
// Locks fd; 0 when taken, else the errno (EWOULDBLOCK: another process holds it).
int lockOf(int fd) {
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}
}  // namespace

std::unique_ptr<FolderLock> FolderLock::take(const std::string& dir, bool& busy) {
    busy = false;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // The folder's own descriptor: read-only folders can be locked too, and no lock file is
    // left behind. A folder that may be written but not listed (mode 0300) cannot be opened so:
    // there the lock is a file inside it.
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string what = "the data folder " + dir;
    if (fd < 0 && errno == EACCES) {
        const std::string file = dir + "/" + kLockFileName;
        fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
        what = "the lock file " + file;
    }
    if (fd < 0) {
        if (std::filesystem::is_directory(dir, ec))
            Log::errorForPlayer(what + " cannot be opened (" + std::strerror(errno) +
                                "); a second copy of the game would not be stopped");
        return nullptr;
    }
    int err = lockOf(fd);
    if (err == EWOULDBLOCK) {
        busy = true;
        ::close(fd);
        return nullptr;
    }
    // A file system without locks: the game plays, unguarded against a second copy.
    if (err != 0)
        Log::errorForPlayer(what + " cannot be locked (" + std::strerror(err) +
                            "); a second copy of the game would not be stopped");
    return std::unique_ptr<FolderLock>(new FolderLock(fd));
}

FolderLock::~FolderLock() { ::close(fd_); }
