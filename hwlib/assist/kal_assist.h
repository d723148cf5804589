// KALAssist's exports: registry values, machine type and support number, driver and software
// inventory, the product's version and the network message.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/registry/registry.h"

#define KAL_ASSIST_API extern "C" __attribute__((visibility("default")))

// 0 done, 1 failed (see hwlib/common/reg_value.h).
KAL_ASSIST_API std::int32_t GetRegValue(win::HKEY root, const char* subKey, const char* valueName,
                                        win::DWORD* type, win::BYTE* data, win::DWORD* size);
KAL_ASSIST_API std::int32_t SetRegValue(win::HKEY root, const char* subKey, const char* valueName,
                                        win::DWORD type, const win::BYTE* data, win::DWORD size);
KAL_ASSIST_API std::int32_t DelRegValue(win::HKEY root, const char* subKey, const char* valueName);

// See hwlib/assist/machine_type.h.
KAL_ASSIST_API std::int32_t IsNotebook();
KAL_ASSIST_API std::int32_t GetMachineType();
KAL_ASSIST_API std::int32_t GetACPIOEMID();
KAL_ASSIST_API std::int32_t GetSupportNO();
KAL_ASSIST_API std::int32_t GetMachineTypeFromReg();

#pragma pack(push, 1)

// One installed driver. Texts are 8-bit, zero-terminated and cut to their fields.
struct DriverInf {
    char description[128];
    char version[16];
    char infName[16];  // empty for disk, CD/DVD and processor entries
};

// One installed program.
struct SoftwareInf {
    char displayName[256];
    char version[64];  // not written when no version is found
    char uninstallString[256];
    char origin[32];  // "LocalMachine" or "CurrentUser"
};

#pragma pack(pop)

static_assert(sizeof(DriverInf) == 160 && offsetof(DriverInf, infName) == 144);
static_assert(sizeof(SoftwareInf) == 608 && offsetof(SoftwareInf, origin) == 576);

// Drivers of the local Class tree (0 done, 1 a key on the way could not be opened). The plain
// form trusts the buffer to hold them all (its second argument is not used); the Ex form stops
// at `room` records.
KAL_ASSIST_API std::int32_t GetDriverInfFromReg(DriverInf* buffer, std::int32_t unused,
                                                std::int32_t* count);
KAL_ASSIST_API std::int32_t GetDriverInfFromRegEx(DriverInf* buffer, std::uint32_t room,
                                                  std::int32_t* count);
// Installed programs of HKLM, then HKCU, at most `maximum` (kal::assist::kSoftware...).
KAL_ASSIST_API std::int32_t GetSoftwareInfFromReg(SoftwareInf* buffer, std::int32_t maximum,
                                                  std::int32_t* count);
// CurrentVersion of the product key into the caller's buffer (0 done, 1 failed).
KAL_ASSIST_API std::int32_t GetKVOVersion(char* buffer, win::DWORD size);
// Sends a network message; the platform's status (0 sent). Lengths are byte counts, or -1 for
// a zero-terminated text.
KAL_ASSIST_API win::DWORD NetSendMessage(const char* server, std::int32_t serverLength,
                                         const char* recipient, std::int32_t recipientLength,
                                         const char* sender, std::int32_t senderLength,
                                         const char* text);

namespace kal::assist {

inline constexpr std::int32_t kSoftwareListed = 0;
// An Uninstall key could not be opened; entries already written stay and are counted.
inline constexpr std::int32_t kSoftwareFailed = 1;
// Listed, but one or more entries could not be opened and were left out.
inline constexpr std::int32_t kSoftwareSkipped = 2;

}  // namespace kal::assist
