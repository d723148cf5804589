// Every export with allocations failing wherever it allocates: none lets an exception out to
// the installer. This program's own operator new fails on request.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "platform/testing/scratch.h"
#include "shell/rigup/rigup.h"

namespace {

// Allocations the calling thread may still make before one fails; negative: no limit.
thread_local long gAllocationsLeft = -1;
thread_local bool gAllocationFailed = false;

}  // namespace

void* operator new(std::size_t size) {
    if (gAllocationsLeft == 0) {
        gAllocationFailed = true;
        throw std::bad_alloc();
    }
    if (gAllocationsLeft > 0) --gAllocationsLeft;
    if (void* block = std::malloc(size ? size : 1)) return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}

namespace {

using plat::testing::ScratchNetwork;

// Runs `call` with the allocation after the first `n` failing, for growing `n`, until a call
// meets no failure; false when an exception came out of one.
template <class Call>
bool NothingEscapes(Call call) {
    for (long n = 0;; n = n ? 2 * n : 1) {
        gAllocationFailed = false;
        gAllocationsLeft = n;
        bool escaped = false;
        {
#if defined(__SANITIZE_ADDRESS__)
            // A failure between a handle's opening and its closing leaks the handle; what is
            // sought here is an exception that gets out.
            __lsan::ScopedDisabler leaksOfTheFailure;
#endif
            try {
                call();
            } catch (...) {
                escaped = true;
            }
        }
        gAllocationsLeft = -1;
        if (escaped) return false;
        if (!gAllocationFailed) return true;
    }
}

TEST(ExportGuard, NoExceptionLeavesAnExportWhenAnAllocationFails) {
    ScratchNetwork net;
    auto m = net.AddMachine("PC1");
    net.UseMachine("PC1");
    net.ImportRegistry(m,
                       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kalvorn\\KALVORN Orvanel]\n"
                       "\"SetupType\"=\"LocalDMI\"\n\"MachineType\"=\"KAL\"\n\n"
                       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kalvorn\\KALVORN Orvanel\\3.10]\n"
                       "\"PathName\"=\"C:\\\\Program Files\\\\Kalvorn\\\\Orvanel\"\n\n"
                       "[HKEY_LOCAL_MACHINE\\HARDWARE\\ACPI\\FADT\\KALVOR\\DERVIN\\00001000]\n"
                       "\"00000000\"=hex:00,00,00,00\n");
    net.WriteFile(m, "drive_c/WINDOWS/system32/regsvr32.exe", "placeholder");
    net.WriteFile(m, "services.ini", "[KalSL]\npath = kalsl.exe\nstate = running\n");
    std::filesystem::create_directories(m->Folder() / "wmi");
    for (const char* file : {"root_WMI.mof", "smbios.bin"})
        std::filesystem::copy_file(
            plat::testing::SourcePath(std::string("samples/network/DT-LAB02/wmi/") + file),
            m->Folder() / "wmi" / file);

    struct Export {
        const char* name;
        std::int32_t (*call)();
    } exports[] = {
        {"UninstInitialize", [] { return UninstInitialize(0, 0, 0); }},
        {"UninstUnInitialize", [] { return UninstUnInitialize(0, 0, 0); }},
        {"LaunchSync", [] { return LaunchSync("C:\\WINDOWS\\system32\\regsvr32.exe /s x.dll"); }},
        {"SetComputerNameinReg", &SetComputerNameinReg},
        {"InstallService", [] { return InstallService("C:\\Program Files\\KalSL.exe"); }},
        {"UninstallService", &UninstallService},
        {"GetWindowsVersion", &GetWindowsVersion},
        {"IsNotebook", &IsNotebook},
        {"SetSMBIOSLogTime", &SetSMBIOSLogTime},
        {"ExecuteMemoryChange", &ExecuteMemoryChange},
        {"IsSMSInstalled", &IsSMSInstalled},
        {"GetMachineType", &GetMachineType},
        {"GetACPIOEMID", &GetACPIOEMID},
        {"IsSupportedDesktopMachine", &IsSupportedDesktopMachine},
        {"IsPhenixBIOS", &IsPhenixBIOS},
    };
    for (const Export& e : exports) EXPECT_TRUE(NothingEscapes(e.call)) << e.name;
}

}  // namespace
