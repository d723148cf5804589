/*
 * Reads one item of a firmware block into buffer and returns 1 on success, 0 otherwise. On the 95,
 * 98/Me and 2000 kinds it reads physical memory at a registry-stored base plus the item's offset.
 * On other NT systems it goes through the driver's data request with a function, offset and
 * length.
 */
#include "hwlib/fwcall/acc_acpi.h"

#include "hwlib/fwcall/vrx.h"
#include "platform/devices/devices.h"

namespace kal::fwcall {
namespace {

using namespace win;

constexpr DWORD kOneByteCode = 4096;
constexpr DWORD kOneByteFunction = 256;

}  // namespace

std::int32_t GetAccACPI(DWORD code, void* buffer, const char* valueName, DWORD batteryNumber) {
    OSVERSIONINFO version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (!GetVersionEx(&version) || !buffer) return 0;
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    FwcallOsKind kind = OsKind();
    if (kind == FwcallOsKind::Win95 || kind == FwcallOsKind::Win98Me ||
        kind == FwcallOsKind::Win2000) {
        DWORD base;
        auto item = LookUpItemCode(code);
        // The memory path needs a value name, a stored base address and a known item code; the
        // battery number is not used there.
        if (!valueName || !ReadAddress(kVrxSubkey, valueName, base) || !item) return 0;
        return ReadMemory32(base + item->offset, bytes, item->length) ? 1 : 0;
    }
    if (version.dwPlatformId != VER_PLATFORM_WIN32_NT) return 0;
    DWORD function, offset, length;
    // Code 4096 is a single byte at offset 0 of function 256; the battery item codes pass the
    // battery number itself as the function.
    if (code == kOneByteCode) {
        function = kOneByteFunction;
        offset = 0;
        length = 1;
    } else if ((code >= 256 && code <= 273) || code == 512) {
        // Only the two packs have blocks; nothing is asked of the driver for another number.
        if (batteryNumber != 1 && batteryNumber != 2) return 0;
        auto item = LookUpItemCode(code);
        function = batteryNumber;
        offset = item->offset;
        length = item->length;
    } else {
        return 0;
    }
    HANDLE device = OpenGrumetax(GENERIC_READ | GENERIC_WRITE);
    if (device == INVALID_HANDLE_VALUE) return 0;
    // Only a status of 0 after the reply counts as success.
    DWORD status = 1;
    bool replied = GrumetaxData(device, function, offset, length, bytes, status);
    CloseHandle(device);
    return replied && status == 0 ? 1 : 0;
}

}  // namespace kal::fwcall
