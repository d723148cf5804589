// Identifies a file's version without reading it, so that a loader parses a machine file again
// only when it changed on disk (an atomic rename gives it a new inode).
#pragma once

#include <sys/stat.h>

#include <filesystem>

namespace plat {

struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec mtime{};

    static FileStamp Of(const std::filesystem::path& file) {
        FileStamp s;
        struct stat st {};
        if (::stat(file.c_str(), &st) == 0) {
            s.exists = true;
            s.device = st.st_dev;
            s.inode = st.st_ino;
            s.size = st.st_size;
            s.mtime = st.st_mtim;
        }
        return s;
    }
    bool operator==(const FileStamp& o) const {
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
               mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
    }
};

}  // namespace plat
