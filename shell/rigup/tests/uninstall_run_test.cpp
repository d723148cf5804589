// Removal on copies of the built sample machines: the regsvr32 stand-in really unregisters the
// servers of the list, the product's WMI classes go, and the journal holds the commands.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/registry/registry.h"
#include "platform/system/system.h"
#include "platform/testing/scratch.h"
#include "platform/wmi/wbemcli.h"
#include "shell/rigup/rigup.h"

namespace {

using namespace win;
using plat::testing::ScratchNetwork;

// The in-process servers registered on this machine whose file lies in the product folder or
// is the option-device provider.
std::vector<std::string> ProductServers() {
    // Only CLSID subkeys that have an InprocServer32 subkey are looked at. One without it is
    // skipped, and enumeration goes on at the next index.
    std::vector<std::string> servers;
    HKEY clsid;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\CLSID", 0, KEY_READ, &clsid) !=
        ERROR_SUCCESS)
        return servers;
    char name[256];
    for (DWORD i = 0;; ++i) {
        DWORD size = sizeof name;
        if (RegEnumKeyEx(clsid, i, name, &size, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        HKEY server;
        std::string path = std::string(name) + "\\InprocServer32";
        if (RegOpenKeyEx(clsid, path.c_str(), 0, KEY_READ, &server) != ERROR_SUCCESS) continue;
        char file[512] = {};
        // One byte is held back from the buffer, so the text stays terminated even when the value
        // fills the room it is given.
        DWORD room = sizeof file - 1;
        if (RegQueryValueEx(server, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(file),
                            &room) == ERROR_SUCCESS) {
            std::string f = file;
            if (f.find("Kalvorn\\Orvanel\\") != std::string::npos ||
                f.find("KALExtras.dll") != std::string::npos)
                servers.push_back(f);
        }
        RegCloseKey(server);
    }
    RegCloseKey(clsid);
    return servers;
}

// The Apartment object sets up COM for the call's duration. A failed locator or connection also
// gives false, just as an absent class does.
bool ClassExists(const char* cls) {
    plat::com::Apartment apartment;
    ComPtr<IWbemLocator> locator;
    ComPtr<IWbemServices> services;
    if (FAILED(plat::com::CreateInstance(CLSID_WbemLocator, locator)) ||
        FAILED(locator->ConnectServer("root\\cimv2", nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                      services.GetAddressOf())))
        return false;
    ComPtr<IEnumWbemClassObject> instances;
    return SUCCEEDED(services->CreateInstanceEnum(cls, 0, nullptr, instances.GetAddressOf()));
}

TEST(UninstallRun, RemovesTheProductFromEachSampleMachine) {
    const char* const classes[] = {"Kalvorn_StandardInformation",   "Kalvorn_OptionDevice",
                                   "Kalvorn_ManageElement",         "Kalvorn_Method",
                                   "Kalvorn_DistributeInformation", "DMTF_Processor"};
    struct Case {
        const char* machine;
        std::size_t commands;
        bool service;
    } cases[] = {{"NB-SALES01", 31, true}, {"DT-LAB02", 31, true}, {"ADMIN-CON", 37, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        ScratchNetwork net;
        // Each case works on a fresh copy of the built sample, so the removal from one machine
        // cannot affect the next.
        net.CopyMachine(plat::testing::BinPath("..") / "network" / c.machine, c.machine);
        auto m = net.UseMachine(c.machine);
        // Programs run earlier on the build's network (the README's commands) left their starts
        // in its journal; only this run's count.
        plat::fs::remove(m->DataPath("journal.log"));
        // The snapshot is taken before the removal, so the test can show that the commands named
        // servers that really were registered.
        const std::vector<std::string> before = ProductServers();

        EXPECT_EQ(UninstInitialize(0, 0, 0), 0);
        EXPECT_EQ(UninstUnInitialize(0, 0, 0), 0);

        for (const char* cls : classes) EXPECT_FALSE(ClassExists(cls)) << cls;
        std::vector<std::string> started = m->Journal("process");
        ASSERT_EQ(started.size(), c.commands);
        // The servers the commands name are gone; the other editions' controls stay.
        std::set<std::string> named;
        for (const std::string& command : started) {
            // The search starts before the closing quote, so it finds the quote that opens the
            // last argument. For `"S\regsvr32.exe" -u -s "P\x.dll"`, that yields P\x.dll.
            std::size_t open = command.rfind('"', command.size() - 2);
            named.insert(command.substr(open + 1, command.size() - open - 2));
        }
        std::size_t namedBefore = 0;
        for (const std::string& server : before) namedBefore += named.count(server);
        // More than ten of the named servers were registered beforehand. A list of paths that
        // matched nothing on the machine would fail here.
        EXPECT_GT(namedBefore, 10u);
        for (const std::string& server : ProductServers())
            EXPECT_EQ(named.count(server), 0u) << server;
        char system[260];
        UINT length = GetSystemDirectory(system, sizeof system);
        std::string program = "\"" + std::string(system, length) + "\\regsvr32.exe\" -u -s \"";
        // The first command is the first WBEM provider under the system folder. The last is the
        // final entry of the Resources step, under the product folder.
        EXPECT_EQ(started.front(), program + system + "\\wbem\\KALKeeper.dll\"");
        EXPECT_EQ(started.back(), program + "C:\\Program Files\\Kalvorn\\Orvanel\\KALShims.dll\"");
        EXPECT_EQ(m->Journal("service"),
                  c.service ? (std::vector<std::string>{"stop KalSL", "delete KalSL"})
                            : std::vector<std::string>{});

        HKEY key;
        ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kalvorn\\KALVORN Orvanel\\3.10", 0,
                               KEY_READ, &key),
                  ERROR_SUCCESS);
        // The 3.10 key itself must remain, with only its ConnectionName value removed.
        EXPECT_EQ(RegQueryValueEx(key, "ConnectionName", nullptr, nullptr, nullptr, nullptr),
                  ERROR_FILE_NOT_FOUND);
        RegCloseKey(key);
    }
}

}  // namespace
