// KALAssist's exports: registry values, machine type and support number.
#pragma once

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
