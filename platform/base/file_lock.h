// An exclusive lock on a file across processes (flock), held while the object lives. Every
// writer of a machine's shared files (registry hives, WMI repository, desktop script) takes one.
#pragma once

#include <filesystem>

namespace plat {

class FileLock {
  public:
    enum class Open { kCreate, kExisting };

    // Opens `file` (creating it and its folder with kCreate) and waits for the lock.
    explicit FileLock(const std::filesystem::path& file, Open open = Open::kCreate);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // False when the file could not be opened or locked: the caller must not write.
    bool Held() const { return fd_ >= 0; }
    // The locked file's descriptor, for a caller that keeps its data in the lock file itself.
    int Descriptor() const { return fd_; }
    // The errno of the failure when not held.
    int Error() const { return error_; }

  private:
    int fd_ = -1;
    int error_ = 0;
};

}  // namespace plat
