// Driver and software inventory, the product's version and the network message, over machines
// with their registries and WMI content built here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hwlib/assist/kal_assist.h"
#include "hwlib/lens/tests/lens_machines.h"
#include "platform/system/network_message.h"
#include "platform/wmi/service.h"

namespace {

using namespace kal::assist;
using kal::lens::testing::IdeDisk;
using kal::lens::testing::InventoryMachine;
using plat::testing::ScratchNetwork;

// The class tree holds a duplicated display driver, a Properties sub-key that must be skipped, and
// a net entry whose INF name overflows its field next to one without DriverDesc. It also has the
// three device classes whose names come from WMI and, last, a class key with no Class value.
constexpr const char* kClassTree = R"(
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Class\{4D36E968-E325-11CE-BFC1-08002BE10318}]
"Class"="Display"
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Class\{4D36E968-E325-11CE-BFC1-08002BE10318}\0000]
"DriverDesc"="NVIDIA GeForce4 MX 440"
"DriverVersion"="6.14.10.4523"
"InfPath"="oem4.inf"
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Class\{4D36E968-E325-11CE-BFC1-08002BE10318}\0001]
"DriverDesc"="NVIDIA GeForce4 MX 440"
"DriverVersion"="6.14.10.4523"
"InfPath"="oem4.inf"
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Class\{4D36E968-E325-11CE-BFC1-08002BE10318}\Properties]
"DriverDesc"="not a driver"
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Class\{4D36E972-E325-11CE-BFC1-08002BE10318}]
"Class"="Net"
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Class\{4D36E972-E325-11CE-BFC1-08002BE10318}\0000]
"DriverDesc"="Intel(R) PRO/100 VE Network Connection"
"DriverVersion"="6.4.12.0"
"InfPath"="net8255xtoolongname.inf"
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Class\{4D36E972-E325-11CE-BFC1-08002BE10318}\0001]
"MatchingDeviceId"="ms_ndiswanip"
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Class\{4D36E967-E325-11CE-BFC1-08002BE10318}]
"Class"="DiskDrive"
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Class\{4D36E967-E325-11CE-BFC1-08002BE10318}\0000]
"DriverVersion"="5.1.2600.11060.1"
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Class\{4D36E965-E325-11CE-BFC1-08002BE10318}]
"Class"="CDROM"
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Class\{4D36E965-E325-11CE-BFC1-08002BE10318}\0000]
"DriverVersion"="5.1.2600.0000.1"
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Class\{50127DC3-0F36-415E-A6CC-4CB3BE910B65}]
"Class"="Processor"
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Class\{50127DC3-0F36-415E-A6CC-4CB3BE910B65}\Properties]
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Class\{50127DC3-0F36-415E-A6CC-4CB3BE910B65}\0000]
"DriverVersion"="5.1.2600.0"
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Class\{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}]
)";

// Builds WMI text for n Win32_Processor instances named "CPU 0", "CPU 1" and so on; six exceed the
// processor room of four.
std::string Processors(int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += "instance of Win32_Processor { DeviceID = \"CPU" + std::to_string(i) +
               "\"; Name = \"CPU " + std::to_string(i) + "\"; };\n";
    return out;
}

using AssistInventoryTest = kal::lens::testing::InventoryFixture;

TEST_F(AssistInventoryTest, DriversOfTheClassTree) {
    // Two identical disks, one drive without a caption and six processors (room for four).
    Use(IdeDisk(0) + IdeDisk(1) +
            R"(instance of Win32_CDROMDrive { DeviceID = "IDE\\CDROM\\1"; Caption = "HL-DT-ST DVD-ROM GDR8163B"; };)" +
            Processors(6),
        kClassTree);
    // The plain form ignores its room argument of 0, so all eight distinct drivers are written
    // into the 20-record buffer.
    std::vector<DriverInf> records(20);
    std::int32_t count = -1;
    ASSERT_EQ(GetDriverInfFromReg(records.data(), 0, &count), 0);
    // Records follow the sorted order of the class keys: CD-ROM, disk, display, net, then
    // processor. The two identical disks and the two display keys each collapse to one record, and
    // only four of the six processors are read.
    struct Expected {
        const char* description;
        const char* version;
        const char* inf;
    } expected[] = {
        {"HL-DT-ST DVD-ROM GDR8163B", "5.1.2600.0000.1", ""},  // 15 characters, whole
        {"ST380011A", "5.1.2600.11060.", ""},                  // 16 characters, cut to 15
        {"NVIDIA GeForce4 MX 440", "6.14.10.4523", "oem4.inf"},
        {"Intel(R) PRO/100 VE Network Connection", "6.4.12.0", "net8255xtoolong"},
        {"CPU 0", "5.1.2600.0", ""},
        {"CPU 1", "5.1.2600.0", ""},
        {"CPU 2", "5.1.2600.0", ""},
        {"CPU 3", "5.1.2600.0", ""},
    };
    // count must equal the eight expected records exactly, so an extra duplicate or a fifth
    // processor fails here.
    ASSERT_EQ(count, static_cast<std::int32_t>(std::size(expected)));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_STREQ(records[i].description, expected[i].description) << i;
        EXPECT_STREQ(records[i].version, expected[i].version) << i;
        EXPECT_STREQ(records[i].infName, expected[i].inf) << i;
    }

    // Filling with 0xAB shows that the Ex form stops at room 2: record 2 keeps the fill byte.
    std::memset(records.data(), 0xAB, records.size() * sizeof(DriverInf));
    ASSERT_EQ(GetDriverInfFromRegEx(records.data(), 2, &count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(static_cast<unsigned char>(records[2].description[0]), 0xAB);
}

TEST_F(AssistInventoryTest, DuplicatesAreTheRecordsThatLookAlike) {
    // Two INF names alike in their first 15 characters make one record; a device list that
    // breaks off keeps the devices read before it.
    const std::string wide = R"(
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Class\{4D36E972-E325-11CE-BFC1-08002BE10318}]
"Class"="Net"
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Class\{4D36E972-E325-11CE-BFC1-08002BE10318}\0000]
"DriverDesc"="Same Adapter"
"InfPath"="netvendorwide01a.inf"
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Class\{4D36E972-E325-11CE-BFC1-08002BE10318}\0001]
"DriverDesc"="Same Adapter"
"InfPath"="netvendorwide01b.inf"
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Class\{4D36E972-E325-11CE-BFC1-08002BE10318}\0002]
"DriverDesc"="Same Adapter"
"InfPath"="netvendorwide2.inf"
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Class\{4D36E967-E325-11CE-BFC1-08002BE10318}]
"Class"="DiskDrive"
)";
    // The disk query fails after its first instance, so DISK0 alone is kept out of three disks.
    // Its version is empty because the DiskDrive class has no driver sub-key.
    Use(IdeDisk(0, "DISK0") + IdeDisk(1, "DISK1") + IdeDisk(2, "DISK2"), wide)
        ->SetSetting("wmi.fail", "Win32_DiskDrive", "after 1");
    std::vector<DriverInf> records(8);
    std::int32_t count = -1;
    ASSERT_EQ(GetDriverInfFromReg(records.data(), 0, &count), 0);
    // Three records: DISK0 from the earlier DiskDrive class, then the two net records left after
    // the duplicate is removed.
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(records[0].description, "DISK0");
    // The 01a and 01b INF names collide once cut to 15 characters, and the first is kept.
    // "netvendorwide2.inf" cut to 15 keeps its dot.
    EXPECT_STREQ(records[1].infName, "netvendorwide01");
    EXPECT_STREQ(records[2].infName, "netvendorwide2.");
}

TEST_F(AssistInventoryTest, AKeyOnTheWayThatCannotBeOpenedFails) {
    struct Case {
        const char* denied;
        std::int32_t result;
    } cases[] = {
        {R"(HKLM\SYSTEM\CurrentControlSet\Control\Class)", 1},
        {R"(HKLM\SYSTEM\CurrentControlSet\Control\Class\{4D36E972-E325-11CE-BFC1-08002BE10318})",
         1},
        {R"(HKLM\SYSTEM\CurrentControlSet\Control\Class\{4D36E972-E325-11CE-BFC1-08002BE10318}\0001)",
         1},
    };
    // Denying the Class key, one class key, or one driver sub-key each fails with 1, even though
    // other classes were readable.
    for (const auto& c : cases) {
        Use(IdeDisk(0), kClassTree)->SetSetting("registry.deny", c.denied, "read");
        std::vector<DriverInf> records(20);
        std::int32_t count = -1;
        EXPECT_EQ(GetDriverInfFromReg(records.data(), 0, &count), c.result) << c.denied;
        // count reads 0 rather than the -1 set before the call, because it is zeroed before the
        // walk begins.
        EXPECT_EQ(count, 0) << c.denied;
    }
}

// The entries cover each rule: a DisplayVersion, InstallSource only, a version from the maker
// sub-key's name, SystemComponent 1 and 0, and no DisplayName. There are also two HKCU entries, of
// which only the one with an UninstallString is listed.
constexpr const char* kUninstall = R"(
[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Adobe Acrobat 6.0]
"DisplayName"="Adobe Reader 6.0"
"DisplayVersion"="6.0"
"UninstallString"="MsiExec.exe /I{AC76BA86-7AD7-1033-7B44-A00000000001}"
[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\DataLogger]
"DisplayName"="Lab Data Logger"
"InstallSource"="D:\\Setup\\"
[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\KALVORN Orvanel]
"DisplayName"="KALVORN Orvanel"
"UninstallString"="C:\\WINNT\\IsUninst.exe -f\"C:\\Program Files\\Kalvorn\\Orvanel\\Uninst.isu\""
[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\KB823980]
"DisplayName"="Windows 2000 Hotfix - KB823980"
"UninstallString"="C:\\WINNT\\$NtUninstallKB823980$\\spuninst\\spuninst.exe"
"SystemComponent"=dword:00000001
[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\NoName]
"UninstallString"="x.exe"
[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Office]
"DisplayName"="Microsoft Office 2000 Professional"
"UninstallString"="MsiExec.exe /I{00000409-78E1-11D2-B60F-006097C998E7}"
"SystemComponent"=dword:00000000
[HKEY_LOCAL_MACHINE\SOFTWARE\KALVORN\KALVORN Orvanel\3.10]
[HKEY_LOCAL_MACHINE\SOFTWARE\KALVORN\Logger]
"DisplayName"="Lab Data Logger"
"CurrentVersion"="2.4.1"
[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Uninstall\Notes]
"DisplayName"="Bench Notes"
"UninstallString"="C:\\Notes\\uninst.exe"
[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Uninstall\Sourced]
"DisplayName"="Source only"
"InstallSource"="C:\\Temp"
)";

struct Program {
    const char* name;
    const char* version;
    const char* uninstall;
    const char* origin;
};

// count is checked first so that records past it are never compared. Each field is compared as a
// terminated string.
void ExpectPrograms(const std::vector<SoftwareInf>& records, std::int32_t count,
                    std::initializer_list<Program> programs) {
    ASSERT_EQ(count, static_cast<std::int32_t>(programs.size()));
    std::size_t i = 0;
    for (const Program& p : programs) {
        EXPECT_STREQ(records[i].displayName, p.name) << i;
        EXPECT_STREQ(records[i].version, p.version) << i;
        EXPECT_STREQ(records[i].uninstallString, p.uninstall) << i;
        EXPECT_STREQ(records[i].origin, p.origin) << i;
        ++i;
    }
}

TEST_F(AssistInventoryTest, SoftwareOfBothUninstallKeys) {
    // The WMI content is empty; software comes only from the registry.
    Use("", kUninstall);
    std::vector<SoftwareInf> records(10);
    std::int32_t count = -1;
    // "Source only" is missing because HKCU entries need an UninstallString. The nameless entry
    // and the SystemComponent 1 entry are hidden, which leaves five records.
    ASSERT_EQ(GetSoftwareInfFromReg(records.data(), 10, &count), kSoftwareListed);
    ExpectPrograms(
        records, count,
        {{"Adobe Reader 6.0", "6.0", "MsiExec.exe /I{AC76BA86-7AD7-1033-7B44-A00000000001}",
          "LocalMachine"},
         {"Lab Data Logger", "2.4.1", "", "LocalMachine"},  // InstallSource only; by its name
         {"KALVORN Orvanel", "3.10",
          "C:\\WINNT\\IsUninst.exe -f\"C:\\Program Files\\Kalvorn\\Orvanel\\Uninst.isu\"",
          "LocalMachine"},  // by its key's name
         {"Microsoft Office 2000 Professional", "",
          "MsiExec.exe /I{00000409-78E1-11D2-B60F-006097C998E7}", "LocalMachine"},
         {"Bench Notes", "", "C:\\Notes\\uninst.exe", "CurrentUser"}});

    // maximum 0 and 2 both give kSoftwareListed with exactly that many records, because
    // enumeration stops as soon as count reaches maximum.
    for (std::int32_t maximum : {0, 2}) {
        ASSERT_EQ(GetSoftwareInfFromReg(records.data(), maximum, &count), kSoftwareListed);
        EXPECT_EQ(count, maximum);
    }
}

TEST_F(AssistInventoryTest, AnUnreadableEntryIsSkippedAndSaidSo) {
    Use("", kUninstall)
        ->SetSetting(
            "registry.deny",
            R"(HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Adobe Acrobat 6.0)",
            "read");
    std::vector<SoftwareInf> records(10);
    std::int32_t count = -1;
    // With the first HKLM entry unreadable, four records remain and the status reports the skip.
    // The HKCU record moves up to index 3.
    EXPECT_EQ(GetSoftwareInfFromReg(records.data(), 10, &count), kSoftwareSkipped);
    EXPECT_EQ(count, 4);
    EXPECT_STREQ(records[3].origin, "CurrentUser");

    // Without an Uninstall key of the user the machine's entries stay, counted.
    Use("",
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\A]\n"
        "\"DisplayName\"=\"A\"\n\"UninstallString\"=\"a.exe\"\n");
    // The failure at HKCU comes after A was written from HKLM, so the status is kSoftwareFailed
    // while count still shows 1.
    EXPECT_EQ(GetSoftwareInfFromReg(records.data(), 10, &count), kSoftwareFailed);
    EXPECT_EQ(count, 1);
}

TEST_F(AssistInventoryTest, ProductVersion) {
    Use("",
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kalvorn\\KALVORN Orvanel]\n\"CurrentVersion\"=\"3.10\"\n");
    char version[8] = {};
    // "3.10" with its terminator needs 5 bytes: the 8-byte buffer succeeds, and a size of 4 fails
    // with 1.
    EXPECT_EQ(GetKVOVersion(version, sizeof version), 0);
    EXPECT_STREQ(version, "3.10");
    EXPECT_EQ(GetKVOVersion(version, 4), 1);
}

// The registry listings of the sample machines agree with their Kalvorn_DriverInf and
// Kalvorn_SoftwareInf instances: each instance's name and version is listed.
TEST(SampleInventory, RegistryAgreesWithTheMachinesWmiContent) {
    // Each sample machine is copied into a scratch network and made current, so the registry and
    // WMI calls below read that machine.
    for (const char* machine : {"NB-SALES01", "DT-LAB02"}) {
        ScratchNetwork net;
        net.CopyMachine(plat::testing::SourcePath(std::string("samples/network/") + machine),
                        machine);
        net.UseMachine(machine);
        std::vector<DriverInf> drivers(64);
        std::vector<SoftwareInf> programs(64);
        std::int32_t driverCount = 0, programCount = 0;
        // Room for 64 records each; both listings must succeed before being compared with WMI.
        ASSERT_EQ(GetDriverInfFromRegEx(drivers.data(), 64, &driverCount), 0) << machine;
        ASSERT_EQ(GetSoftwareInfFromReg(programs.data(), 64, &programCount), kSoftwareListed)
            << machine;

        std::shared_ptr<plat::wmi::Session> wmi;
        ASSERT_EQ(plat::wmi::Session::Connect("", "root\\cimv2", wmi), win::S_OK);
        // For every instance of the WMI class, some record among the first count must match its
        // Name and Version exactly. A missing Version matches an empty record version. Records
        // with no WMI instance are allowed.
        auto listed = [&](const char* cls, auto& records, std::int32_t count, auto name,
                          auto version) {
            plat::wmi::EnumResult instances;
            ASSERT_EQ(wmi->Enumerate(cls, instances), win::S_OK);
            ASSERT_FALSE(instances.items.empty()) << machine << " " << cls;
            for (const auto& instance : instances.items) {
                const std::string* wantName = instance->Find("Name")->AsText();
                const std::string* wantVersion = instance->Find("Version")->AsText();
                bool found = false;
                for (std::int32_t i = 0; i < count; ++i)
                    found = found || (name(records[static_cast<std::size_t>(i)]) == *wantName &&
                                      version(records[static_cast<std::size_t>(i)]) ==
                                          (wantVersion ? *wantVersion : std::string()));
                EXPECT_TRUE(found) << machine << " " << cls << " " << *wantName;
            }
        };
        listed(
            "Kalvorn_DriverInf", drivers, driverCount,
            [](const DriverInf& d) { return std::string(d.description); },
            [](const DriverInf& d) { return std::string(d.version); });
        listed(
            "Kalvorn_SoftwareInf", programs, programCount,
            [](const SoftwareInf& p) { return std::string(p.displayName); },
            [](const SoftwareInf& p) { return std::string(p.version); });
    }
}

class NetMessageTest : public ::testing::Test {
  protected:
    // Three machines: CONSOLE is current and sends, NB receives, and GONE exists but is
    // unreachable.
    void SetUp() override {
        console_ = net_.AddMachine("CONSOLE");
        nb_ = net_.AddMachine("NB");
        net_.AddMachine("GONE")->SetSetting("network", "unreachable", "yes");
        net_.UseMachine("CONSOLE");
    }
    ScratchNetwork net_;
    plat::MachinePtr console_, nb_;
};

TEST_F(NetMessageTest, MessageIsRecordedOnTheReceivingMachine) {
    // Explicit lengths cut names: "NBX" with length 2 addresses NB. A null text sends an empty
    // body, which appears as nothing after the bar.
    EXPECT_EQ(NetSendMessage(nullptr, -1, "NB", -1, "Administrator", -1, "Back up by 5 pm."), 0u);
    EXPECT_EQ(NetSendMessage("NB", 2, "CONSOLE", 7, nullptr, 0, "Done"), 0u);
    EXPECT_EQ(NetSendMessage(nullptr, -1, "NBX", 2, nullptr, -1, nullptr), 0u);
    ASSERT_EQ(
        nb_->Journal("message"),
        (std::vector<std::string>{"Administrator -> NB | Back up by 5 pm.", "CONSOLE -> NB | "}));
    // With a null sender and server NB, the journal on CONSOLE shows NB as the sender.
    EXPECT_EQ(console_->Journal("message"), std::vector<std::string>{"NB -> CONSOLE | Done"});
}

TEST_F(NetMessageTest, RefusedAndUndeliverableMessages) {
    // Names of 255 characters and texts of 1,023 are the longest accepted. One more character is
    // refused before anything is sent.
    std::string name255(255, 'N'), name256(256, 'N'), text1023(1023, 't'), text1024(1024, 't');
    struct Case {
        const char* server;
        const char* recipient;
        const char* text;
        win::DWORD status;
    } cases[] = {
        {nullptr, "NOWHERE", "x", win::NERR_NameNotFound},
        {nullptr, "GONE", "x", win::NERR_NameNotFound},
        {"NOWHERE", "NB", "x", static_cast<win::DWORD>(win::ERROR_BAD_NETPATH)},
        {"GONE", "NB", "x", static_cast<win::DWORD>(win::RPC_S_SERVER_UNAVAILABLE)},
        {nullptr, name255.c_str(), "x", win::NERR_NameNotFound},
        {nullptr, name256.c_str(), "x", static_cast<win::DWORD>(win::ERROR_INVALID_PARAMETER)},
        {name256.c_str(), "NB", "x", static_cast<win::DWORD>(win::ERROR_INVALID_PARAMETER)},
        {nullptr, "NB", text1023.c_str(), 0},
        {nullptr, "NB", text1024.c_str(), static_cast<win::DWORD>(win::ERROR_INVALID_PARAMETER)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NetSendMessage(c.server, -1, c.recipient, -1, nullptr, -1, c.text), c.status)
            << (c.server ? c.server : "") << " " << c.recipient;
    // Negative lengths other than -1 are refused.
    EXPECT_EQ(NetSendMessage(nullptr, -1, "NB", -2, nullptr, -1, "x"),
              static_cast<win::DWORD>(win::ERROR_INVALID_PARAMETER));
    // Of all these calls, only the 1,023-character text reached NB.
    ASSERT_EQ(nb_->Journal("message").size(), 1u);
    EXPECT_EQ(nb_->Journal("message")[0], "CONSOLE -> NB | " + text1023);
}

}  // namespace
