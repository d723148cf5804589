// rigup's exports, the product installer's custom actions, with their ordinals. All return a
// 32-bit integer; the Windows build's standard-call exports are plain C functions here.
#pragma once

#include <cstdint>

#define RIGUP_API extern "C" __attribute__((visibility("default")))

// Removal: 0 always (custom_actions.cpp).
RIGUP_API std::int32_t UninstUnInitialize(std::int32_t, std::int32_t, std::int32_t);  // 1
RIGUP_API std::int32_t UninstInitialize(std::int32_t, std::int32_t, std::int32_t);    // 2
// 0 after the process ended, else the platform's error code.
RIGUP_API std::int32_t LaunchSync(const char* commandLine);  // 3
RIGUP_API std::int32_t SetComputerNameinReg();               // 4
// 0, or the platform's error code.
RIGUP_API std::int32_t InstallService(const char* programPath);  // 5
// 0; 1 when the service did not stop; else the platform's error code.
RIGUP_API std::int32_t UninstallService();  // 6

// Machine checks (machine_checks.cpp).
RIGUP_API std::int32_t GetWindowsVersion();          // 7: 0, 1 NT 4, 2 2000, 3 XP, 10 other
RIGUP_API std::int32_t IsNotebook();                 // 8
RIGUP_API std::int32_t SetSMBIOSLogTime();           // 9: 0 written, 1 not
RIGUP_API std::int32_t ExecuteMemoryChange();        // 10: 0 ran, 1 not
RIGUP_API std::int32_t IsSMSInstalled();             // 11
RIGUP_API std::int32_t GetMachineType();             // 12: 1 legacy-free, 0 legacy, 100-106
RIGUP_API std::int32_t GetACPIOEMID();               // 13
RIGUP_API std::int32_t IsSupportedDesktopMachine();  // 14
RIGUP_API std::int32_t IsPhenixBIOS();               // 15: 1 without a system event log
