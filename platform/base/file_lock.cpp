/*
 * Opens the file, blocks on an exclusive flock, and keeps the descriptor; a failed open or lock
 * records errno and leaves fd_ at -1.
 */
#include "platform/base/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace plat {

FileLock::FileLock(const std::filesystem::path& file, Open open) {
    int flags = O_RDWR | O_CLOEXEC;
    if (open == Open::kCreate) {
        std::error_code ec;
        // A folder error shows up through the open that follows.
        std::filesystem::create_directories(file.parent_path(), ec);
        flags |= O_CREAT;
    }
    int fd = ::open(file.c_str(), flags, 0644);
    if (fd < 0) {
        error_ = errno;
        return;
    }
    int rc = 0;
    // flock waits for the current holder; a signal that interrupts the wait makes it retry rather
    // than fail.
    do {
        rc = ::flock(fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        error_ = errno;
        ::close(fd);
        return;
    }
    fd_ = fd;
}

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

}  // namespace plat
