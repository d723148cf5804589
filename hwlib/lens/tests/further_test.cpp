// Batteries, pointing devices, ports, network adapters, memory banks and the method calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "hwlib/lens/kal_lens.h"
#include "hwlib/lens/tests/lens_machines.h"
#include "platform/base/codepage.h"
#include "platform/wmi/wbem_errors.h"

namespace {

using namespace kal::lens;
using kal::lens::testing::InventoryMachine;
using plat::testing::ScratchNetwork;

using FurtherTest = kal::lens::testing::InventoryFixture;

// Statuses outside the table, such as 0 and 11, and a NULL status all come back "Unknown".
TEST_F(FurtherTest, BatteryStatusNames) {
    struct Case {
        const char* status;
        const char* name;
    } cases[] = {{"1", "Other"},
                 {"2", "Unknown"},
                 {"6", "Charging"},
                 {"9", "Charging and Critical"},
                 {"10", "No System Battery"},
                 {"11", "Unknown"},
                 {"0", "Unknown"},
                 {"NULL", "Unknown"}};
    std::string instances;
    int i = 0;
    for (const auto& c : cases)
        instances += "instance of Win32_PortableBattery { DeviceID = \"B" + std::to_string(i++) +
                     "\"; BatteryStatus = " + c.status + "; };\n";
    Use(instances);
    std::vector<CIMData_PortableBattery> records(std::size(cases));
    std::int32_t count = -1;
    ASSERT_EQ(GetCIMData_PortableBattery(records.data(), &count), 0);
    ASSERT_EQ(count, static_cast<std::int32_t>(std::size(cases)));
    for (std::size_t k = 0; k < std::size(cases); ++k)
        EXPECT_STREQ(records[k].status, cases[k].name) << cases[k].status;

    // With no battery instances the call fails and *count is 0.
    Use("");
    EXPECT_EQ(GetCIMData_PortableBattery(records.data(), &count), 1);
    EXPECT_EQ(count, 0);
}

// Room 2 stops after two records, so the third keeps its value-initialized recordNumber 0.
// PointingType 7 gives "Touch Pad" and an unlisted 9 gives an empty text; interfaces 4 and 162
// give "PS/2" and "USB"; a NULL NumberOfButtons gives 0, and the unnamed integers are written -1.
TEST_F(FurtherTest, TouchPadOnThePs2Port) {
    Use(R"(instance of Win32_PointingDevice { DeviceID = "P1"; PointingType = 7; DeviceInterface = 4; NumberOfButtons = 2; };
           instance of Win32_PointingDevice { DeviceID = "P2"; PointingType = 9; DeviceInterface = 162; NumberOfButtons = NULL; };
           instance of Win32_PointingDevice { DeviceID = "P3"; PointingType = 3; DeviceInterface = 163; };)");
    std::vector<CIMData_PointingDevice> records(3);
    std::int32_t count = 0;
    ASSERT_EQ(GetCIMData_PointingDeviceEx(records.data(), 2, &count), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(records[0].recordNumber, 1);
    EXPECT_STREQ(records[0].pointingType, "Touch Pad");
    EXPECT_STREQ(records[0].deviceInterface, "PS/2");
    EXPECT_EQ(records[0].numberOfButtons, 2);
    EXPECT_EQ(records[0].value52, -1);
    EXPECT_EQ(records[0].value252, -1);
    EXPECT_EQ(records[0].value256, -1);
    EXPECT_STREQ(records[1].pointingType, "");
    EXPECT_STREQ(records[1].deviceInterface, "USB");
    EXPECT_EQ(records[1].numberOfButtons, 0);
    EXPECT_EQ(records[2].recordNumber, 0);  // beyond the room
}

// Unlike the battery reader, an enumeration that finds no serial port still succeeds with *count
// 0. Bytes outside deviceId keep the 0xAB fill.
TEST_F(FurtherTest, PortsCountedWhenTheEnumerationEnds) {
    Use(R"(instance of Win32_ParallelPort { DeviceID = "LPT1"; };)");
    std::vector<SerialPortInf> serial(2);
    std::memset(serial.data(), 0xAB, serial.size() * sizeof(SerialPortInf));
    std::int32_t count = -1;
    EXPECT_EQ(GetSerialPortInfFromCIM(serial.data(), &count), 0);
    EXPECT_EQ(count, 0);

    std::vector<ParallelPortInf> parallel(1);
    ASSERT_EQ(GetParallelPortInfFromCIM(parallel.data(), &count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(parallel[0].recordNumber, 1);
    EXPECT_STREQ(parallel[0].deviceId, "LPT1");

    Use(R"(instance of Win32_SerialPort { DeviceID = "COM1"; };
                    instance of Win32_SerialPort { DeviceID = "COM2"; };)");
    ASSERT_EQ(GetSerialPortInfFromCIM(serial.data(), &count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(serial[1].deviceId, "COM2");
    EXPECT_EQ(serial[1].unwritten0[0], 0xAB);

    // A blanket the enumerator refuses is no failure here.
    Use(R"(instance of Win32_SerialPort { DeviceID = "COM1"; };)")
        ->SetSetting("wmi.fail", "Win32_SerialPort", "blanket");
    ASSERT_EQ(GetSerialPortInfFromCIM(serial.data(), &count), 0);
    EXPECT_EQ(count, 1);

    Use("")->SetSetting("wmi.missing", "Win32_SerialPort", "yes");
    count = 77;
    // A missing class fails without touching *count, which keeps 77.
    EXPECT_EQ(GetSerialPortInfFromCIM(serial.data(), &count), 1);
    EXPECT_EQ(count, 77);
}

// Two adapters with MAC addresses and a dial-up adapter without one; the second adapter's
// identifier holds a quote and a backslash, which the association query must carry as text.
constexpr const char* kAdapters = R"(
instance of Win32_NetworkAdapter { DeviceID = "1"; Description = "Intel(R) PRO/100 VE"; MACAddress = "00:0C:F1:7E:02:B4"; };
instance of Win32_NetworkAdapter { DeviceID = "2"; Description = "RAS Async Adapter"; MACAddress = NULL; };
instance of Win32_NetworkAdapter { DeviceID = "3\"} WHERE x\\"; Description = "Wireless"; MACAddress = "00:0E:35:11:22:33"; };
instance of Win32_SystemDriver { Name = "E100B"; Description = "Intel(R) PRO/100 VE Driver"; };
instance of Win32_SystemDriver { Name = "W70N51"; Description = "Wireless Driver"; };
instance of Win32_SystemDriverPNPEntity { Antecedent = "Win32_NetworkAdapter.DeviceID=\"1\""; Dependent = "Win32_SystemDriver.Name=\"E100B\""; };
instance of Win32_SystemDriverPNPEntity { Antecedent = "Win32_NetworkAdapter.DeviceID=\"3\\\"} WHERE x\\\\\""; Dependent = "Win32_SystemDriver.Name=\"W70N51\""; };
)";

// The buffer is filled with 0xAB so unwritten bytes show. The adapter without a MACAddress is left
// out, so two entries of 260 bytes start at offset 4 and the leading 32-bit value stays unwritten.
TEST_F(FurtherTest, NetworkAdaptersWithAddressesAndTheirDrivers) {
    Use(kAdapters);
    std::vector<unsigned char> buffer(4 + 3 * 516, 0xAB);
    std::int32_t count = -1;
    ASSERT_EQ(GetNetworkAdapterInfFromCIM(buffer.data(), &count), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(buffer[0], 0xAB);
    auto text = [&](std::size_t offset) {
        return std::string(reinterpret_cast<char*>(&buffer[offset]));
    };
    EXPECT_EQ(text(4), "Intel(R) PRO/100 VE");
    EXPECT_EQ(text(4 + 260), "Wireless");

    // Room 1 writes only the first MAC address; the second entry keeps "Wireless" from the call
    // before.
    ASSERT_EQ(GetNetworkAdapter802PortInfFromCIMEx(buffer.data(), 1, &count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(text(4), "00:0C:F1:7E:02:B4");
    EXPECT_EQ(text(4 + 260), "Wireless");

    // Only the two adapters with a driver association are listed; the count is stored in the first
    // four bytes, and each 516-byte entry holds the description, then the name at +256.
    ASSERT_EQ(GetNetworkAdapterDriverInfFromCIM(buffer.data(), &count), 0);
    EXPECT_EQ(count, 2);
    std::int32_t stored = 0;
    std::memcpy(&stored, buffer.data(), 4);
    EXPECT_EQ(stored, 2);
    EXPECT_EQ(text(4), "Intel(R) PRO/100 VE Driver");
    EXPECT_EQ(text(4 + 256), "E100B");
    EXPECT_EQ(text(4 + 516), "Wireless Driver");
    EXPECT_EQ(text(4 + 516 + 256), "W70N51");
}

// Zero devices fail with count 0; nine devices are cut to eight, the eighth holding 8 * 1024.
TEST_F(FurtherTest, EightMemoryBanksAtMost) {
    for (int devices : {0, 2, 9}) {
        std::string instances;
        for (int i = 0; i < devices; ++i)
            instances += "instance of DMTF_MemoryDevice { Index = \"" + std::to_string(i + 1) +
                         "\"; Size = " + std::to_string((i + 1) * 1024) + "; };\n";
        Use(instances);
        MemoryBankInf banks{};
        EXPECT_EQ(GetMemoryBankInfFromCIM(&banks), devices ? 0 : 1) << devices;
        EXPECT_EQ(banks.count, static_cast<std::uint32_t>(std::min(devices, 8))) << devices;
        if (devices == 9) {
            EXPECT_EQ(banks.size[7], 8u * 1024);
        }
    }
}

// CONSOLE is the machine in use and has no WMI; DT's class text has its first "Answer(30)", ten
// characters, changed to "Answer(10)", and the tests then expect 10 from MachineType; GONE cannot
// be reached.
class MethodTest : public ::testing::Test {
  protected:
    void SetUp() override {
        console_ = net_.AddMachine("CONSOLE");
        std::string classes = kal::lens::testing::kInventoryClasses;
        classes.replace(classes.find("Answer(30)"), 10, "Answer(10)");
        dt_ = net_.AddMachine("DT");
        net_.WriteFile(dt_, "wmi/root_cimv2.mof", classes);
        InventoryMachine(net_, "GONE", "")->SetSetting("network", "unreachable", "yes");
        net_.UseMachine("CONSOLE");
    }
    ScratchNetwork net_;
    plat::MachinePtr console_, dt_;
};

TEST_F(MethodTest, MachineTypeOfANamedMachine) {
    EXPECT_EQ(GetMachineTypeFromCIM("DT"), 10);
    EXPECT_EQ(IsNotebookWMIMethod(u"DT"), 10);
    EXPECT_EQ(GetSupportNOFromCIM("DT"), 40);
    // "." names the console itself, which has no cimv2 namespace.
    EXPECT_EQ(GetMachineTypeFromCIM("."), win::WBEM_E_INVALID_NAMESPACE);  // the console has no WMI

    // Only GetMachineTypeFromCIM hands back the HRESULT; the other two give 0 on any failure.
    EXPECT_EQ(GetMachineTypeFromCIM("GONE"), win::HRESULT_RPC_S_SERVER_UNAVAILABLE);
    EXPECT_EQ(IsNotebookWMIMethod(u"GONE"), 0);
    EXPECT_EQ(GetSupportNOFromCIM("GONE"), 0);

    dt_->SetSetting("wmi.missing", "Kalvorn_HWCheck", "yes");
    // With the class missing, the GetObject step fails with WBEM_E_NOT_FOUND.
    EXPECT_EQ(GetMachineTypeFromCIM("DT"), win::WBEM_E_NOT_FOUND);
    EXPECT_EQ(IsNotebookWMIMethod(u"DT"), 0);
    EXPECT_EQ(GetSupportNOFromCIM("DT"), 0);
}

TEST_F(MethodTest, NamesThatDoNotFitThePathAreRefused) {
    // 242 characters make a 255-character path, which fits; 243 do not.
    std::string longest(242, 'A'), tooLong(243, 'A');
    net_.AddMachine(longest);
    EXPECT_NE(GetMachineTypeFromCIM(longest.c_str()), win::WBEM_E_INVALID_PARAMETER);
    for (const std::string& name : {tooLong, std::string("DT\\root\\WMI")}) {
        EXPECT_EQ(GetMachineTypeFromCIM(name.c_str()), win::WBEM_E_INVALID_PARAMETER);
        EXPECT_EQ(GetSupportNOFromCIM(name.c_str()), 0);
        EXPECT_EQ(IsNotebookWMIMethod(win::AnsiToWide(name).c_str()), 0);
    }
    EXPECT_EQ(GetMachineTypeFromCIM(nullptr), win::WBEM_E_INVALID_PARAMETER);
}

// Each case runs on its own machine. The failing disk may come late, as disk 9 of 10, and is still
// found because every instance is read.
TEST_F(MethodTest, FailurePredictionReadsEveryDisk) {
    struct Case {
        int disks;
        int failing;  // 0: none
        const char* section;
        const char* key;
        const char* value;
        std::int32_t result;
    } cases[] = {
        {0, 0, nullptr, nullptr, nullptr, kSmartNoFailure},
        {2, 0, nullptr, nullptr, nullptr, kSmartNoFailure},
        {2, 1, nullptr, nullptr, nullptr, kSmartFailurePredicted},
        {10, 9, nullptr, nullptr, nullptr, kSmartFailurePredicted},
        {3, 0, "wmi.fail", "MSStorageDriver_FailurePredictStatus", "after 1", kSmartUnknown},
        {3, 1, "wmi.missing", "MSStorageDriver_FailurePredictStatus", "yes", kSmartNoFailure},
        {3, 1, "wmi", "access", "deny", kSmartUnknown},
    };
    int n = 0;
    for (const auto& c : cases) {
        auto m = net_.AddMachine("SMART" + std::to_string(++n));
        std::string mof = kal::lens::testing::kFailurePredictionClass;
        for (int i = 1; i <= c.disks; ++i)
            mof +=
                "instance of MSStorageDriver_FailurePredictStatus { InstanceName = \"IDE\\\\Disk" +
                std::to_string(i) +
                "_0\"; Active = TRUE; PredictFailure = " + (i == c.failing ? "TRUE" : "FALSE") +
                "; Reason = 0; };\n";
        net_.WriteFile(m, "wmi/root_WMI.mof", mof);
        if (c.section) m->SetSetting(c.section, c.key, c.value);
        net_.UseMachine(m->Name());
        EXPECT_EQ(IsSmartErrorFromCIM(), c.result) << n;
    }
    // Without a root\WMI namespace the connection fails, which gives kSmartUnknown.
    net_.UseMachine("CONSOLE");  // no root\WMI namespace at all
    EXPECT_EQ(IsSmartErrorFromCIM(), kSmartUnknown);
}

}  // namespace
