#include "platform/store/sqlite/FolderLock.h"

#include "platform/Log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

std::unique_ptr<FolderLock> FolderLock::take(const std::string& dir, bool& busy) {
    busy = false;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // The folder's own descriptor: read-only folders can be locked too, and no lock file is
    // left behind.
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            // A file system without locks: the game plays, unguarded against a second copy.
            Log::warning("the data folder " + dir + " cannot be locked (" + std::strerror(errno) +
                         "); a second copy of the game would not be stopped");
            break;
        }
        busy = true;
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<FolderLock>(new FolderLock(fd));
}

FolderLock::~FolderLock() { ::close(fd_); }
