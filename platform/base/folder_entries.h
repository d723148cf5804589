// The names in a folder, read with readdir: the standard library's directory iterator ends the
// process when an allocation fails while it advances, where a caller must be able to fail.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace plat {

// The entries of `dir` but "." and "..", in the file system's order; none when it cannot be read.
std::vector<std::string> FolderEntries(const std::filesystem::path& dir);

}  // namespace plat
