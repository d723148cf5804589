// Windows names compared as Windows compares them: without regard to letter case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace win {

bool EqualsNoCase(std::string_view a, std::string_view b);
// Ordinal comparison of the upper-cased names: the order of a registry hive's subkeys.
int CompareNoCase(std::string_view a, std::string_view b);

struct LessNoCase {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const {
        return CompareNoCase(a, b) < 0;
    }
};

// Splits at backslashes (and forward slashes when `slashes`), dropping empty elements.
std::vector<std::string> SplitPath(std::string_view path, bool slashes = false);
std::string JoinPath(const std::vector<std::string>& parts, std::size_t from = 0,
                     std::size_t to = std::string::npos);

// "C:\Program Files\X" and its parts.
struct WindowsPath {
    char drive = 0;                   // upper-case letter, or 0 for a relative path
    bool rooted = false;              // starts at the root of the drive
    std::vector<std::string> parts;   // without "." and with ".." resolved
};
// Resolves `path` against the current directory `cwd` (an absolute Windows path). A path that
// climbs above its root, or a UNC name, gives no result.
bool ResolveWindowsPath(std::string_view path, std::string_view cwd, WindowsPath& out);
std::string WindowsPathText(const WindowsPath& path);

}  // namespace win
