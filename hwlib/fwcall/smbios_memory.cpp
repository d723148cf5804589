/*
 * Finds an SMBIOS entry point in physical memory and copies the structure table it points to into
 * the caller's buffer. The header address stored under kSmbiosSubkey is tried first, and if it is
 * absent or fails the anchor and checksum test, 0xF0000 to 0xFFF00 is scanned in 16-byte steps.
 * The first valid entry found by the scan is stored with WriteAddress, so the next call starts
 * from it.
 */
#include "hwlib/fwcall/smbios_memory.h"

#include <cstring>

#include "hwlib/fwcall/vrx.h"

namespace kal::fwcall {
namespace {

constexpr DWORD kScanFrom = 0xF0000;
constexpr DWORD kScanTo = 0xFFFF0;
constexpr DWORD kEntryPointRead = 31;
constexpr const char* kHeaderAddress = "HeaderAddress";

// The entry point at `address`, when its anchor and checksum hold. A length byte beyond the 31
// bytes read cannot be checked and does not pass.
bool TestEntryPoint(DWORD address, std::uint8_t (&entry)[kEntryPointRead]) {
    if (!ReadMemory32(address, entry, kEntryPointRead)) return false;
    if (std::memcmp(entry, "_SM_", 4) != 0) return false;
    std::uint8_t length = entry[5];
    // A length above the 31 bytes read cannot be summed and is rejected.
    if (length > kEntryPointRead) return false;
    std::uint8_t sum = 0;
    for (std::uint8_t i = 0; i < length; ++i) sum = static_cast<std::uint8_t>(sum + entry[i]);
    return sum == 0;
}

bool CopyTable(const std::uint8_t (&entry)[kEntryPointRead], void* buffer, DWORD bufferSize,
               DWORD* length) {
    DWORD tableLength = static_cast<DWORD>(entry[0x16] | entry[0x17] << 8), tableAddress;
    std::memcpy(&tableAddress, entry + 0x18, 4);
    // *length is set only after the fit test, so a refused table leaves the caller's length
    // untouched.
    if (tableLength > bufferSize) return false;
    *length = tableLength;
    return ReadMemory32(tableAddress, static_cast<std::uint8_t*>(buffer), tableLength);
}

}  // namespace

std::int32_t GetSMBIOSDataFromMemory(void* buffer, DWORD bufferSize, DWORD* length) {
    if (!buffer || !length) return 0;
    std::uint8_t entry[kEntryPointRead];
    DWORD stored;
    if (ReadAddress(kSmbiosSubkey, kHeaderAddress, stored) && TestEntryPoint(stored, entry))
        return CopyTable(entry, buffer, bufferSize, length) ? 1 : 0;
    for (DWORD candidate = kScanFrom; candidate <= kScanTo; candidate += 16) {
        if (!TestEntryPoint(candidate, entry)) continue;
        // The first valid entry decides: if its copy fails, 0 is returned without trying later
        // addresses.
        if (!CopyTable(entry, buffer, bufferSize, length)) return 0;
        WriteAddress(kSmbiosSubkey, kHeaderAddress, candidate);  // a failed write changes nothing
        return 1;
    }
    return 0;
}

}  // namespace kal::fwcall
