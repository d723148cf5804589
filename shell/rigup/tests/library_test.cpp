// The built rigup library, loaded as the installer loads it, answering through its exports.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>

#include "platform/testing/scratch.h"

namespace {

TEST(RigupLibrary, EveryCustomActionIsExportedAndAnswers) {
    void* module = dlopen(plat::testing::BinPath("librigup.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    for (const char* name :
         {"UninstUnInitialize", "UninstInitialize", "LaunchSync", "SetComputerNameinReg",
          "InstallService", "UninstallService", "GetWindowsVersion", "IsNotebook",
          "SetSMBIOSLogTime", "ExecuteMemoryChange", "IsSMSInstalled", "GetMachineType",
          "GetACPIOEMID", "IsSupportedDesktopMachine", "IsPhenixBIOS"})
        EXPECT_NE(dlsym(module, name), nullptr) << name;

    using Check = std::int32_t();
    auto* version = reinterpret_cast<Check*>(dlsym(module, "GetWindowsVersion"));
    ASSERT_NE(version, nullptr);
    struct Case {
        const char* os;
        std::int32_t expected;
    } cases[] = {{"NT4", 1}, {"XP", 3}, {"98", 10}};
    for (const auto& c : cases) {
        plat::testing::ScratchNetwork net;
        net.AddMachine("PC", c.os);
        net.UseMachine("PC");
        EXPECT_EQ(version(), c.expected) << c.os;
    }
    using Removal = std::int32_t(std::int32_t, std::int32_t, std::int32_t);
    auto* initialize = reinterpret_cast<Removal*>(dlsym(module, "UninstInitialize"));
    ASSERT_NE(initialize, nullptr);
    // On a scratch machine of its own: without one the removal would run on the build's network.
    plat::testing::ScratchNetwork net;
    net.AddMachine("PC", "XP");
    net.UseMachine("PC");
    EXPECT_EQ(initialize(0, 0, 0), 0);
    dlclose(module);
}

}  // namespace
