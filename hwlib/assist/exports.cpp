/*
 * Exposes the library's C entry points as thin forwards into kal::common and kal::assist, each
 * returning the callee's status unchanged. None of these functions holds state. Only
 * GetDriverInfFromReg and GetKVOVersion do more than pass their arguments through: the first
 * replaces one argument, and the second fills in a fixed key and value name.
 */
#include "hwlib/assist/kal_assist.h"

#include "hwlib/assist/inventory.h"
#include "hwlib/assist/machine_type.h"
#include "hwlib/assist/net_message.h"
#include "hwlib/common/product_key.h"
#include "hwlib/common/reg_value.h"
#include "hwlib/lens/kal_lens.h"

std::int32_t GetRegValue(win::HKEY root, const char* subKey, const char* valueName,
                         win::DWORD* type, win::BYTE* data, win::DWORD* size) {
    return kal::common::GetRegValue(root, subKey, valueName, type, data, size);
}

std::int32_t SetRegValue(win::HKEY root, const char* subKey, const char* valueName, win::DWORD type,
                         const win::BYTE* data, win::DWORD size) {
    return kal::common::SetRegValue(root, subKey, valueName, type, data, size);
}

std::int32_t DelRegValue(win::HKEY root, const char* subKey, const char* valueName) {
    return kal::common::DelRegValue(root, subKey, valueName);
}

// The machine-type entry points take no arguments and return kal::assist's numbers as they are,
// including its ACPI table error codes of 100 and up.
std::int32_t IsNotebook() {
    return kal::assist::IsNotebook();
}
std::int32_t GetMachineType() {
    return kal::assist::GetMachineType();
}
std::int32_t GetACPIOEMID() {
    return kal::assist::GetACPIOEMID();
}
std::int32_t GetSupportNO() {
    return kal::assist::GetSupportNO();
}
std::int32_t GetMachineTypeFromReg() {
    return kal::assist::GetMachineTypeFromReg();
}

// Whatever the caller passes as the second argument, the room handed on is always
// kal::lens::kUnlimited.
std::int32_t GetDriverInfFromReg(DriverInf* buffer, std::int32_t, std::int32_t* count) {
    return kal::assist::GetDriverInfFromReg(buffer, kal::lens::kUnlimited, count);
}
// This runs the same collection as the plain form, but the room is the caller's own. With room 2,
// only buffer[0] and buffer[1] are written.
std::int32_t GetDriverInfFromRegEx(DriverInf* buffer, std::uint32_t room, std::int32_t* count) {
    return kal::assist::GetDriverInfFromReg(buffer, room, count);
}
std::int32_t GetSoftwareInfFromReg(SoftwareInf* buffer, std::int32_t maximum, std::int32_t* count) {
    return kal::assist::GetSoftwareInfFromReg(buffer, maximum, count);
}

// type is filled by the read but never returned. The updated size is also dropped, so the caller
// sees only 0 or 1. A buffer too small for the value and its terminator fails: "3.10" needs 5
// bytes, so a size of 4 returns 1.
std::int32_t GetKVOVersion(char* buffer, win::DWORD size) {
    win::DWORD type = 0;
    return kal::common::GetRegValue(win::HKEY_LOCAL_MACHINE, kal::common::kProductRegistryKey,
                                    "CurrentVersion", &type, reinterpret_cast<win::BYTE*>(buffer),
                                    &size);
}

win::DWORD NetSendMessage(const char* server, std::int32_t serverLength, const char* recipient,
                          std::int32_t recipientLength, const char* sender,
                          std::int32_t senderLength, const char* text) {
    return kal::assist::NetSendMessage(server, serverLength, recipient, recipientLength, sender,
                                       senderLength, text);
}
