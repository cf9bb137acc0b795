#pragma once
// One data folder, one running game: a lock on the folder itself (on the file twirl.lock inside it
// where the folder cannot be listed), held for the whole run and let go by the system when the
// process ends in any way (a kill included), so it never goes stale.
#include <memory>
#include <string>

class FolderLock {
  public:
    // Locks dir (creating it as needed). Null when another process holds it (`busy` true), or
    // when the folder cannot be made or opened (`busy` false: the store then reports why; a
    // folder that is there but cannot be locked gets an error line on stderr too). On a file
    // system without locks it holds the folder unlocked, after the same error line.
    static std::unique_ptr<FolderLock> take(const std::string& dir, bool& busy);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    static constexpr const char* kLockFileName = "twirl.lock";

  private:
    explicit FolderLock(int fd) : fd_(fd) {}
    int fd_;
};
