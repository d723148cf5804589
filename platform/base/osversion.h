// The six Windows versions the system runs on, with the numbers Windows reports for them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/types.h"

namespace win {

enum class OsKind { Win95, Win98, WinMe, NT4, Win2000, WinXP };

inline constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct OsIdentity {
    OsKind kind;
    DWORD major;
    DWORD minor;
    DWORD build;
    DWORD platformId;
    const char* systemDirectory;  // "C:\WINDOWS\system32" ...
    const char* windowsDirectory;
    const char* iniName;          // the name machine.ini uses: "XP", "2000", ...
};

const OsIdentity& Identity(OsKind kind);
std::optional<OsKind> ParseOsKind(std::string_view name);

// GetVersion's packed form: major in the low byte, minor in the next, the build in the high
// word, with the high word 0xC000 on the Windows 9x family (top bit set, no build).
DWORD PackedVersion(const OsIdentity& os);

struct OSVERSIONINFO {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    char szCSDVersion[128];
};

}  // namespace win
