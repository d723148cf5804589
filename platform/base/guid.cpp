/*
 * Converts between GUIDs and their 38-character braced text. ParseGuid checks the length, the
 * braces and the four hyphen positions, then reads each field with ReadHex, which folds HexDigit
 * values in most significant digit first. GuidText prints the fields back in upper case, and
 * MustGuid turns a parse failure into an exception for constant literals.
 */
#include "platform/base/guid.h"

#include <cstdio>
#include <stdexcept>

namespace win {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads exactly `digits` characters starting at `at` without bounds checks, so the caller must
// have checked the length first. For "1F" with two digits, out goes 0, then 0x1, then 0x1F.
bool ReadHex(std::string_view text, std::size_t at, std::size_t digits, std::uint32_t& out) {
    out = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        int d = HexDigit(text[at + i]);
        if (d < 0) return false;
        out = out << 4 | static_cast<std::uint32_t>(d);
    }
    return true;
}

}  // namespace

std::optional<GUID> ParseGuid(std::string_view text) {
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
    if (text.size() != 38 || text.front() != '{' || text.back() != '}') return std::nullopt;
    if (text[9] != '-' || text[14] != '-' || text[19] != '-' || text[24] != '-') return std::nullopt;
    GUID g;
    std::uint32_t v = 0;
    if (!ReadHex(text, 1, 8, v)) return std::nullopt;
    g.Data1 = v;
    if (!ReadHex(text, 10, 4, v)) return std::nullopt;
    g.Data2 = static_cast<WORD>(v);
    if (!ReadHex(text, 15, 4, v)) return std::nullopt;
    g.Data3 = static_cast<WORD>(v);
    // Two digits per byte with the hyphen at 24 skipped: bytes 0 and 1 sit before it, bytes 2 to 7
    // after it.
    static constexpr std::size_t kAt[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (std::size_t i = 0; i < 8; ++i) {
        if (!ReadHex(text, kAt[i], 2, v)) return std::nullopt;
        g.Data4[i] = static_cast<BYTE>(v);
    }
    return g;
}

std::string GuidText(const GUID& g) {
    // 38 characters and the terminator fit in 40.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1,
                  g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                  g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

GUID MustGuid(std::string_view text) {
    auto g = ParseGuid(text);
    if (!g) throw std::invalid_argument("malformed GUID literal: " + std::string(text));
    return *g;
}

}  // namespace win
