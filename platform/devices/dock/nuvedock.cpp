// The maker's dock library as the dock driver's callers see it: two entries that ask the dock
// device behind a handle for the dock's identifier and serial number. The dock of a machine is
// described in devices/BEXOG/dock.ini of its folder:
//   [dock]
//   id = 1            ; 0: the machine is not in its dock
//   serial = 3000000123
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/winpath.h"
#include "platform/devices/devices.h"
#include "platform/machine/machine.h"

namespace {

// A value of the dock's file, or nothing when the handle is not the dock device or the value
// is missing or no 32-bit number.
std::optional<std::uint32_t> DockValue(win::HANDLE device, const char* key) {
    auto info = plat::devices::OpenDevice(device);
    if (!info || !win::EqualsNoCase(info->name, "BEXOG")) return std::nullopt;
    try {
        auto ini = plat::IniFile::Load(plat::fs::path(info->machineFolder) / "devices" / "BEXOG" /
                                       "dock.ini");
        auto text = ini.Get("dock", key);
        if (!text) return std::nullopt;
        std::uint32_t value = 0;
        auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
        if (ec != std::errc() || end != text->data() + text->size()) return std::nullopt;
        return value;
    } catch (const plat::LoadError&) {
        return std::nullopt;
    }
}

// The entries leave *value as it was when the dock cannot answer; their result is 1 when it
// answered, 0 otherwise.
std::int32_t Answer(win::HANDLE device, const char* key, std::uint32_t* value) {
    auto read = DockValue(device, key);
    if (!read || !value) return 0;
    *value = *read;
    return 1;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) std::int32_t GetDockID(win::HANDLE device,
                                                                         std::uint32_t* id) {
    return Answer(device, "id", id);
}

extern "C" __attribute__((visibility("default"))) std::int32_t GetSerialNo(win::HANDLE device,
                                                                           std::uint32_t* serial) {
    return Answer(device, "serial", serial);
}
