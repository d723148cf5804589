// The firmware's address table "$VRX", its search and the readers of the blocks it points to.
#pragma once

#include <cstdint>
#include <optional>

#include "hwlib/fwcall/transport.h"

namespace kal::fwcall {

// Registry values that keep the table's and the items' addresses.
inline constexpr const char* kVrxSubkey = "VRX";
inline constexpr const char* kSmbiosSubkey = "SMBIOS";

// An address value of this build's key (under `subkey` of the VersionSubkey, or under the fixed
// key), of any type; false when it is missing or not 4 bytes.
bool ReadAddress(const char* subkey, const char* valueName, DWORD& value);
bool WriteAddress(const char* subkey, const char* valueName, DWORD value);

// One 16-bit word of physical memory by a firmware call.
bool ReadWord(DWORD address, std::uint16_t& word, const Handles* handles = nullptr);
// `length` bytes word by word; false at the first failed call.
bool ReadMemory32(DWORD address, std::uint8_t* buffer, DWORD length,
                  const Handles* handles = nullptr);

// 1 when the table holds an entry of the item type, 0 otherwise (see GetACPIAddr).
std::int32_t GetACPIAddr(DWORD itemType, DWORD* itemAddress, const Handles& handles,
                         DWORD* eventLogFlag);

struct ItemSpan {
    DWORD offset;
    DWORD length;
};
// The item codes of the item reader.
std::optional<ItemSpan> LookUpItemCode(DWORD code);
std::int32_t GetAccACPITemp(DWORD code, std::uint8_t* buffer);

// A block reader: `length` bytes at the address value (plus `adjust`); 0 done, 1 failed.
std::int32_t ReadBlock(const char* valueName, std::int32_t adjust, void* buffer, DWORD length);

inline constexpr const char* kOwnerStringAdr = "OwnerStringAdr";
inline constexpr const char* kBattery0Adr = "Battery0Adr";
inline constexpr const char* kBattery1Adr = "Battery1Adr";
inline constexpr const char* kTemperatureAdr = "TemperatureAdr";
inline constexpr const char* kEventLogAdr = "EventLogAdr";
inline constexpr const char* kECResetCommandAdr = "ECResetCommandAdr";

}  // namespace kal::fwcall
