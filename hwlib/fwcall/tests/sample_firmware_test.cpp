/*
 * Runs the QM exports on the machines of the copied sample network: the notebook NB-SALES01 and
 * two machines without the driver. Reads are checked against the sample's known values. Each test
 * copies the network afresh and attaches the libraries after choosing the machine.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hwlib/fwcall/kal_fwcall.h"
#include "hwlib/fwcall/records.h"
#include "hwlib/fwcall/tests/firmware_image.h"

namespace {

using namespace win;
using namespace kal::fwcall;
using namespace kal::fwcall::testing;

// The searches and readers as the system's callers use them, on the sample machines.
std::int32_t StoreAddresses() {
    // Opens both handles, looks up item 3, and closes both through CloseKalDriver, the same
    // routine as CloseACPISystemDriver. The notebook test runs this before any block reader.
    HANDLE driver = QMOpenKalDriver(), probe = QMOpenACPISystemDriver();
    DWORD address = 0, eventLog = 0;
    std::int32_t found = QMGetACPIAddr(3, &address, nullptr, driver, probe, &eventLog);
    QMCloseKalDriver(driver);
    QMCloseKalDriver(probe);
    return found;
}

TEST(SampleFirmware, TheNotebooksBlocksThroughTheExports) {
    plat::testing::ScratchNetwork net;
    net.CopyNetwork(plat::testing::SourcePath("samples/network"));
    net.UseMachine("NB-SALES01");
    AttachLibraries();
    ASSERT_EQ(StoreAddresses(), 1);

    OwnerStringInf owner{};
    ASSERT_EQ(QMGetOwnerStringInf(&owner, sizeof owner), 0);
    EXPECT_STREQ(owner.Text, "Sales notebook - property of Kalvorn Corporation");

    BatteryInf packs[2];
    ASSERT_EQ(QMGetBattery0Inf(&packs[0], sizeof packs[0]), 0);
    ASSERT_EQ(QMGetBattery1Inf(&packs[1], sizeof packs[1]), 0);
    EXPECT_STREQ(packs[0].ModelNumber, "KB-LI6C4400");
    EXPECT_EQ(DWORD{packs[0].LatestFullChargedCapacity}, 4000u);  // packed: compare a copy
    EXPECT_EQ(DWORD{packs[0].BatteryState}, 2u);
    EXPECT_EQ(packs[1].ModelNumber[0], 0);  // the second bay is empty
    ACInf ac{};
    // The AC block is a single byte.
    ASSERT_EQ(QMGetACInf(&ac, 1), 0);
    EXPECT_EQ(ac.Presence & (kBattery0Present | kBattery1Present), kBattery0Present);

    EventLogInf log[15];
    ASSERT_EQ(QMGetEventLogInf(log, sizeof log), 0);
    int entries = 0;
    while (entries < 15 && log[entries].Type != 0) ++entries;
    EXPECT_EQ(entries, 5);
    // Year and Month are BCD, so the month is at most 0x12.
    EXPECT_EQ(log[0].Year, 0x04);
    EXPECT_LE(log[0].Month, 0x12);

    DWORD percent = 0;
    EXPECT_EQ(QMGetBatPerRem(&percent), 0);
    EXPECT_EQ(percent, 80u);
    // The panel code is a resolution the provider knows (codes 0 to 7).
    FwcallRegisters in, out;
    // The call takes EAX 0xFE00 and EBX 0x11; the code is read from bits 8 to 15 of the reply's
    // ECX.
    QMSetRegister(&in, 0xFE00, 0x11, 0, 0, 0, 0);
    QMInitRegister(&out);
    DWORD status = 0;
    ASSERT_EQ(QMFwcallGetSet(&in, &out, &status), 0u);
    EXPECT_LE((out.ECX >> 8) & 0xFF, 7u);
}

TEST(SampleFirmware, MachinesWithoutTheDriver) {
    plat::testing::ScratchNetwork net;
    net.CopyNetwork(plat::testing::SourcePath("samples/network"));
    for (const char* name : {"DT-LAB02", "ADMIN-CON"}) {
        net.UseMachine(name);
        AttachLibraries();
        // Without the driver every path fails: the open gives INVALID_HANDLE_VALUE, the lookup 0,
        // the block reader 1, and the call kFwcallNoDriver (400), even with a null status.
        EXPECT_EQ(QMOpenKalDriver(), INVALID_HANDLE_VALUE) << name;
        EXPECT_EQ(StoreAddresses(), 0) << name;
        BatteryInf pack;
        EXPECT_EQ(QMGetBattery0Inf(&pack, sizeof pack), 1) << name;
        // Aggregate initialization sets EAX and EBX; the other registers stay 0.
        FwcallRegisters in{0xFE00, 0x11}, out{};
        EXPECT_EQ(QMFwcallGetSet(&in, &out, nullptr), 400u) << name;
    }
}

TEST(SampleFirmware, TheNotebooksSmbiosTableIsTheOneWmiServes) {
    plat::testing::ScratchNetwork net;
    net.CopyNetwork(plat::testing::SourcePath("samples/network"));
    auto m = net.UseMachine("NB-SALES01");
    AttachLibraries();
    std::ifstream file(m->DataPath("wmi/smbios.bin"), std::ios::binary);
    // The file's first 8 bytes are not part of the comparison below.
    std::vector<std::uint8_t> raw{std::istreambuf_iterator<char>(file), {}};
    ASSERT_GT(raw.size(), 8u);
    // The 0xFFFF-byte buffer that GetSMBIOSDataFromMemory requires.
    std::vector<std::uint8_t> table(0xFFFF);
    DWORD length = 0;
    ASSERT_EQ(GetSMBIOSDataFromMemory(table.data(), &length), 1);
    table.resize(length);
    EXPECT_EQ(table, std::vector<std::uint8_t>(raw.begin() + 8, raw.end()));
}

}  // namespace
