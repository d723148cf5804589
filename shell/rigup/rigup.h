// rigup's exports, the product installer's custom actions, with their ordinals. All return a
// 32-bit integer; the Windows build's standard-call exports are plain C functions here. None
// raises: a failure inside, an allocation's included, gives the export's failure result.
#pragma once

#include <cstdint>

#define RIGUP_API extern "C" __attribute__((visibility("default")))

// Removal: 0 always (custom_actions.cpp).
RIGUP_API std::int32_t UninstUnInitialize(std::int32_t, std::int32_t, std::int32_t) noexcept;  // 1
RIGUP_API std::int32_t UninstInitialize(std::int32_t, std::int32_t, std::int32_t) noexcept;    // 2
// 0 after the process ended, else the platform's error code.
RIGUP_API std::int32_t LaunchSync(const char* commandLine) noexcept;  // 3
RIGUP_API std::int32_t SetComputerNameinReg() noexcept;               // 4
// 0, or the platform's error code.
RIGUP_API std::int32_t InstallService(const char* programPath) noexcept;  // 5
// 0; 1 when the service did not stop; else the platform's error code.
RIGUP_API std::int32_t UninstallService() noexcept;  // 6

// Machine checks (machine_checks.cpp).
RIGUP_API std::int32_t GetWindowsVersion() noexcept;    // 7: 0, 1 NT 4, 2 2000, 3 XP, 10 other
RIGUP_API std::int32_t IsNotebook() noexcept;           // 8
RIGUP_API std::int32_t SetSMBIOSLogTime() noexcept;     // 9: 0 written, 1 not
RIGUP_API std::int32_t ExecuteMemoryChange() noexcept;  // 10: 0 ran, 1 not
RIGUP_API std::int32_t IsSMSInstalled() noexcept;       // 11
RIGUP_API std::int32_t GetMachineType() noexcept;       // 12: 1 legacy-free, 0 legacy, 100-106
RIGUP_API std::int32_t GetACPIOEMID() noexcept;         // 13
RIGUP_API std::int32_t IsSupportedDesktopMachine() noexcept;  // 14
RIGUP_API std::int32_t IsPhenixBIOS() noexcept;               // 15: 1 without a system event log
