/*
 * Fills the caller's buffers from the Bluetooth driver's service keys. The DisplayName value
 * becomes the name, the first six bytes of BD_ADDR become a colon-separated hex address, and the
 * maker is a fixed text.
 */
#include <cstdio>
#include <cstring>

#include "hwlib/common/reg_value.h"
#include "hwlib/holdings/kal_holdings.h"

namespace {

constexpr const char* kServiceKey = "SYSTEM\\CurrentControlSet\\Services\\Kalrfbd";
constexpr const char* kInfoKey = "SYSTEM\\CurrentControlSet\\Services\\Kalrfbd\\Info";
constexpr const char kMaker[] = "Kalvorn";
// This is 17 characters plus the terminator, so 18.
constexpr std::int32_t kAddressSize = sizeof "00:00:00:00:00:00";
constexpr win::DWORD kAddressBytes = 6;

}  // namespace

std::int32_t GetBluetoothInf(char* /*description*/, char* address, char* maker, char* name,
                             std::int32_t /*descriptionSize*/, std::int32_t addressSize,
                             std::int32_t makerSize, std::int32_t nameSize) {
    // The name is written first, so it stays filled even when a later check returns 1.
    if (!name || nameSize <= 0 ||
        kal::common::GetRegText(win::HKEY_LOCAL_MACHINE, kServiceKey, "DisplayName", name,
                                static_cast<win::DWORD>(nameSize)) != 0)
        return 1;
    // The buffer has eight bytes of room; a value shorter than six bytes fails the check below.
    win::BYTE bdAddr[8] = {};
    win::DWORD type = 0, size = sizeof bdAddr;
    if (kal::common::GetRegValue(win::HKEY_LOCAL_MACHINE, kInfoKey, "BD_ADDR", &type, bdAddr,
                                 &size) != 0 ||
        size < kAddressBytes)
        return 1;
    if (!address || !maker || addressSize < kAddressSize ||
        makerSize < static_cast<std::int32_t>(sizeof kMaker))
        return 1;
    // The bytes are written as lowercase two-digit hex in stored order; bytes 6 and 7 are ignored.
    std::snprintf(address, kAddressSize, "%02x:%02x:%02x:%02x:%02x:%02x", bdAddr[0], bdAddr[1],
                  bdAddr[2], bdAddr[3], bdAddr[4], bdAddr[5]);
    std::memcpy(maker, kMaker, sizeof kMaker);
    return 0;
}
