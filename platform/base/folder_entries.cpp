/*
 * Reads a folder with opendir and readdir, skipping "." and ".."; a folder that cannot be opened
 * gives an empty list.
 */
#include "platform/base/folder_entries.h"

#include <dirent.h>

#include <memory>

namespace plat {

std::vector<std::string> FolderEntries(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    // The unique_ptr's deleter runs closedir on every return path.
    std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(dir.c_str()), ::closedir);
    if (!folder) return names;
    while (const dirent* entry = ::readdir(folder.get())) {
        std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    return names;
}

}  // namespace plat
