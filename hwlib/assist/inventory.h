// Driver and software inventory from the local registry, the product's version and the
// network message. One source of KALAssist.
#pragma once

#include <cstdint>

#include "hwlib/assist/kal_assist.h"

namespace kal::assist {

// At most this many drivers are collected in one call, before duplicates are left out.
inline constexpr std::uint32_t kDriverEntries = 256;

// Drivers of the Class tree, duplicates (description and INF name) left out, at most `room`.
std::int32_t GetDriverInfFromReg(DriverInf* buffer, std::uint32_t room, std::int32_t* count);
// HKLM then HKCU Uninstall entries, at most `maximum`.
std::int32_t GetSoftwareInfFromReg(SoftwareInf* buffer, std::int32_t maximum, std::int32_t* count);
// The version from SOFTWARE\KALVORN: the first sub-key of the key named like the Uninstall
// entry, or the CurrentVersion of the key whose DisplayName is the entry's.
bool GetVersionBySubkeyName(const std::string& entryKey, std::string& version);
bool GetVersionByDisplayName(const std::string& displayName, std::string& version);

}  // namespace kal::assist
