/*
 * Answers EnumDisplayDevicesA from the current machine's machine.ini [display] section, which is
 * read again on every call. Adapters walks the section's adapter and monitor lines. Fields splits
 * each line into four trimmed parts, ParseFlags turns the first part into state bits from the
 * table for that key, and the other three are converted to the ANSI code page. Adapters are named
 * by their position, and each monitor line belongs to the last adapter line above it.
 * EnumDisplayDevicesA then picks one device, and Copy writes its texts into only those fields that
 * the caller's cb covers.
 */
#include "platform/system/display.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/errors.h"
#include "platform/base/winpath.h"
#include "platform/machine/machine.h"
#include "platform/system/system.h"

namespace {

using win::DWORD;

// One adapter or monitor. name comes from its position, the other three texts come from the
// declaration already in ANSI, and flags holds its state bits.
struct Device {
    std::string name, string, id, key;  // ANSI
    DWORD flags = 0;
};

struct Adapter {
    Device device;
    std::vector<Device> monitors;
};

struct FlagWord {
    std::string_view word;
    DWORD bit;
};

// Words accepted in an adapter line's flags field, matched without regard to case. kMonitorFlags
// below serves monitor lines, and the two tables reuse bit values, so only the line's key decides
// which one applies.
constexpr FlagWord kAdapterFlags[] = {
    {"attached", win::DISPLAY_DEVICE_ATTACHED_TO_DESKTOP},
    {"primary", win::DISPLAY_DEVICE_PRIMARY_DEVICE},
    {"mirroring", win::DISPLAY_DEVICE_MIRRORING_DRIVER},
    {"vga", win::DISPLAY_DEVICE_VGA_COMPATIBLE},
    {"removable", win::DISPLAY_DEVICE_REMOVABLE},
};
constexpr FlagWord kMonitorFlags[] = {
    {"active", win::DISPLAY_DEVICE_ACTIVE},
    {"attached", win::DISPLAY_DEVICE_ATTACHED},
};

// Drops spaces and tabs at both ends, so ' a b ' gives 'a b'; an empty or all-blank text gives an
// empty string.
std::string Trim(std::string_view s) {
    std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    return std::string(s.substr(b, s.find_last_not_of(" \t") - b + 1));
}

// Splits at every '|' and keeps empty pieces, so n bars give n + 1 fields. 'a||b' gives 'a', ''
// and 'b', and an empty value gives one empty field.
std::vector<std::string> Fields(std::string_view value) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    for (;;) {
        std::size_t bar = value.find('|', pos);
        // When no bar remains, the npos length makes substr take the rest of the value.
        out.push_back(Trim(value.substr(pos, bar == std::string_view::npos ? bar : bar - pos)));
        if (bar == std::string_view::npos) return out;
        pos = bar + 1;
    }
}

// ORs the bits of words separated by spaces or commas, so 'primary, attached' gives 0x4 | 0x1 =
// 0x5. Runs of separators make empty words, which are skipped, and an empty field gives 0. One
// unknown word fails the whole field.
template <std::size_t N>
std::optional<DWORD> ParseFlags(std::string_view text, const FlagWord (&words)[N]) {
    DWORD flags = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of(" ,", pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view word = text.substr(pos, end - pos);
        // This can step one past the end after the last word, which simply ends the loop.
        pos = end + 1;
        if (word.empty()) continue;
        auto it = std::find_if(std::begin(words), std::end(words),
                               [&](const FlagWord& w) { return win::EqualsNoCase(w.word, word); });
        if (it == std::end(words)) return std::nullopt;
        flags |= it->bit;
    }
    return flags;
}

// The machine's adapters with their monitors; nothing (and a line on standard error) when a
// line is malformed.
std::optional<std::vector<Adapter>> Adapters(const plat::Machine& m) {
    std::vector<Adapter> out;
    m.LookAgain();
    // Names the file, section and key with the reason, then returns nothing, so a single bad line
    // leaves no adapters at all rather than a partial list.
    auto bad = [&](const std::string& key, std::string_view why) {
        std::cerr << (m.Folder() / "machine.ini").string() << ": [display] " << key << ": " << why
                  << "\n";
        return std::nullopt;
    };
    for (const auto& [key, value] : m.Section("display")) {
        bool adapter = win::EqualsNoCase(key, "adapter");
        if (!adapter && !win::EqualsNoCase(key, "monitor"))
            return bad(key, "expected adapter or monitor");
        // A monitor must follow an adapter line, because out.back() below attaches it to that
        // adapter.
        if (!adapter && out.empty()) return bad(key, "a monitor before any adapter");
        auto fields = Fields(value);
        if (fields.size() != 4) return bad(key, "expected flags | string | device ID | device key");
        auto flags =
            adapter ? ParseFlags(fields[0], kAdapterFlags) : ParseFlags(fields[0], kMonitorFlags);
        if (!flags)
            return bad(key, adapter ? "flags: attached, primary, mirroring, vga or removable"
                                    : "flags: active or attached");
        // name stays empty here and is set below from the device's position.
        Device d{{},
                 win::Utf8ToAnsi(fields[1]),
                 win::Utf8ToAnsi(fields[2]),
                 win::Utf8ToAnsi(fields[3]),
                 *flags};
        if (adapter) {
            // Adapters count from 1, so the third adapter line gives \\.\DISPLAY3.
            d.name = "\\\\.\\DISPLAY" + std::to_string(out.size() + 1);
            out.push_back({std::move(d), {}});
        } else {
            Adapter& a = out.back();
            // Monitors count from 0 within their adapter, so the second monitor under the first
            // adapter is \\.\DISPLAY1\Monitor1.
            d.name = a.device.name + "\\Monitor" + std::to_string(a.monitors.size());
            a.monitors.push_back(std::move(d));
        }
    }
    return out;
}

// Writes at most N - 1 bytes and zero-fills the rest of the field, so the text is always
// terminated. For example, a 40-byte text in the 32-byte DeviceName keeps its first 31 bytes.
template <std::size_t N>
void Copy(char (&field)[N], const std::string& text) {
    std::size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, N - n);
}

}  // namespace

namespace win {

BOOL EnumDisplayDevicesA(const char* device, DWORD devNum, DISPLAY_DEVICEA* displayDevice,
                         DWORD /*flags*/) {
    // cb must reach DeviceID, which covers DeviceName, DeviceString and StateFlags, because those
    // three are written whatever cb is. The flags argument is ignored.
    if (!displayDevice || displayDevice->cb < offsetof(DISPLAY_DEVICEA, DeviceID)) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return FALSE;
    }
    plat::MachinePtr m = plat::ThisMachine();
    // A missing machine and a malformed declaration fail with the same error as a bad record.
    auto adapters = m ? Adapters(*m) : std::nullopt;
    if (!adapters) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return FALSE;
    }
    const Device* found = nullptr;
    // A null or empty name indexes the adapters. Otherwise devNum indexes the monitors of the
    // adapter with that name, and an unknown name finds nothing.
    if (!device || !*device) {
        if (devNum < adapters->size()) found = &(*adapters)[devNum].device;
    } else {
        auto a = std::find_if(adapters->begin(), adapters->end(), [&](const Adapter& x) {
            return EqualsNoCase(x.device.name, device);
        });
        if (a != adapters->end() && devNum < a->monitors.size()) found = &a->monitors[devNum];
    }
    if (!found) {
        SetLastError(static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
        return FALSE;
    }
    Copy(displayDevice->DeviceName, found->name);
    Copy(displayDevice->DeviceString, found->string);
    displayDevice->StateFlags = found->flags;
    // DeviceID is written only when cb covers that whole field, and DeviceKey only for a full
    // 424-byte record.
    if (displayDevice->cb >= offsetof(DISPLAY_DEVICEA, DeviceKey))
        Copy(displayDevice->DeviceID, found->id);
    if (displayDevice->cb >= sizeof(DISPLAY_DEVICEA)) Copy(displayDevice->DeviceKey, found->key);
    return TRUE;
}

}  // namespace win
