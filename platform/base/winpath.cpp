/*
 * Compares names without letter case and splits, joins and resolves Windows paths. CompareNoCase
 * folds each byte with Folded and orders ordinally; EqualsNoCase and the header's LessNoCase build
 * on it. ResolveWindowsPath seeds a WindowsPath from the path's drive or from the resolved current
 * directory, then Append applies the remaining elements, dropping "." and popping on "..".
 * WindowsPathText turns the result back into "X:\a\b".
 */
#include "platform/base/winpath.h"

#include "platform/base/codepage.h"

namespace win {

namespace {

// ASCII letters fold here; only the other bytes depend on the code page. Keys and names
// compared by the thousand are nearly all ASCII.
unsigned char Folded(char c) {
    auto b = static_cast<unsigned char>(c);
    if (b >= 0x80) return static_cast<unsigned char>(AnsiUpper(c));
    return b >= 'a' && b <= 'z' ? static_cast<unsigned char>(b - 32) : b;
}

}  // namespace

int CompareNoCase(std::string_view a, std::string_view b) {
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = Folded(a[i]);
        unsigned char y = Folded(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    // A name that is a prefix of the other sorts first: "AB" before "abc".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    // The size check short-circuits before any byte is folded.
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

std::vector<std::string> SplitPath(std::string_view path, bool slashes) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The loop runs to i == size so the last element is flushed without a trailing separator;
    // adjacent separators leave i == start and add nothing, so "a\\b\" yields {"a", "b"}.
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '\\' && !(slashes && path[i] == '/')) continue;
        if (i > start) parts.emplace_back(path.substr(start, i - start));
        start = i + 1;
    }
    return parts;
}

std::string JoinPath(const std::vector<std::string>& parts, std::size_t from, std::size_t to) {
    std::string out;
    // `to` is clamped, so npos means all parts; `from` at or past `to` gives an empty string.
    if (to > parts.size()) to = parts.size();
    for (std::size_t i = from; i < to; ++i) {
        if (i > from) out += '\\';
        out += parts[i];
    }
    return out;
}

namespace {

bool Append(WindowsPath& out, std::string_view rel) {
    for (auto& part : SplitPath(rel, true)) {
        if (part == ".") continue;
        if (part == "..") {
            // ".." at the root fails the whole resolution rather than staying at the root.
            if (out.parts.empty()) return false;
            out.parts.pop_back();
            continue;
        }
        out.parts.push_back(part);
    }
    return true;
}

bool IsDriveSpec(std::string_view p) {
    return p.size() >= 2 && p[1] == ':' &&
           ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

}  // namespace

bool ResolveWindowsPath(std::string_view path, std::string_view cwd, WindowsPath& out) {
    out = {};
    // UNC names are refused with either kind of slash.
    if (path.starts_with("\\\\") || path.starts_with("//")) return false;
    if (IsDriveSpec(path)) {
        out.drive = AnsiUpper(path[0]);
        out.rooted = true;
        std::string_view rest = path.substr(2);
        // A separator right after the drive means the root, so parts stay empty; anything else is
        // relative to that drive's directory.
        if (!rest.empty() && rest[0] != '\\' && rest[0] != '/') {
            // "C:file": relative to the current directory when it is on the same drive.
            WindowsPath base;
            if (IsDriveSpec(cwd) && AnsiUpper(cwd[0]) == out.drive &&
                ResolveWindowsPath(cwd, "", base)) {
                out.parts = base.parts;
            }
        }
        return Append(out, rest);
    }
    // A path without a drive needs an absolute cwd; the recursive call with an empty cwd succeeds
    // only when cwd itself has a drive.
    if (!IsDriveSpec(cwd)) return false;
    if (!ResolveWindowsPath(cwd, "", out)) return false;
    // A leading separator keeps cwd's drive but starts from its root: "\x" against "D:\a\b" gives
    // D:\x.
    if (!path.empty() && (path[0] == '\\' || path[0] == '/')) out.parts.clear();
    return Append(out, path);
}

std::string WindowsPathText(const WindowsPath& path) {
    std::string out;
    out += path.drive;
    out += ":\\";
    out += JoinPath(path.parts);
    return out;
}

}  // namespace win
