/*
 * Keeps one fixed identity per supported Windows version and derives lookups from it. Identity
 * indexes the table by the enumerator's value, ParseOsKind searches it by machine.ini name without
 * regard to case, and PackedVersion builds GetVersion's DWORD from a row.
 */
#include "platform/base/osversion.h"

#include "platform/base/winpath.h"

namespace win {
namespace {

// Rows must stay in OsKind's declaration order, because Identity indexes by the enumerator's
// integer value.
constexpr OsIdentity kOs[] = {
    {OsKind::Win95, 4, 0, 950, VER_PLATFORM_WIN32_WINDOWS, "C:\\WINDOWS\\SYSTEM", "C:\\WINDOWS", "95"},
    {OsKind::Win98, 4, 10, 2222, VER_PLATFORM_WIN32_WINDOWS, "C:\\WINDOWS\\SYSTEM", "C:\\WINDOWS", "98"},
    {OsKind::WinMe, 4, 90, 3000, VER_PLATFORM_WIN32_WINDOWS, "C:\\WINDOWS\\SYSTEM", "C:\\WINDOWS", "Me"},
    {OsKind::NT4, 4, 0, 1381, VER_PLATFORM_WIN32_NT, "C:\\WINNT\\system32", "C:\\WINNT", "NT4"},
    {OsKind::Win2000, 5, 0, 2195, VER_PLATFORM_WIN32_NT, "C:\\WINNT\\system32", "C:\\WINNT", "2000"},
    {OsKind::WinXP, 5, 1, 2600, VER_PLATFORM_WIN32_NT, "C:\\WINDOWS\\system32", "C:\\WINDOWS", "XP"},
};

}  // namespace

const OsIdentity& Identity(OsKind kind) { return kOs[static_cast<int>(kind)]; }

std::optional<OsKind> ParseOsKind(std::string_view name) {
    for (const auto& os : kOs) {
        if (EqualsNoCase(name, os.iniName)) return os.kind;
    }
    return std::nullopt;
}

DWORD PackedVersion(const OsIdentity& os) {
    // XP gives 5 | 1 << 8 | 2600 << 16 = 0x0A280105; Windows 98 gives 0x0A04 | 0xC0000000 =
    // 0xC0000A04.
    DWORD v = os.major | os.minor << 8;
    if (os.platformId == VER_PLATFORM_WIN32_NT) return v | os.build << 16;
    // The 9x family leaves its build out and sets the two top bits, as those systems report.
    return v | 0xC0000000u;
}

}  // namespace win
