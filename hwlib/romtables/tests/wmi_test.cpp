// The raw table through WMI and through physical memory on a copy of the sample notebook.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "hwlib/romtables/kal_romtables.h"
#include "hwlib/romtables/mif_records.h"
#include "platform/com/com.h"
#include "platform/testing/scratch.h"

namespace {

using plat::testing::ScratchNetwork;

// The expected table: the sample's smbios.bin without its first 8 bytes, the same headerBytes as
// the NB-SALES01 entry of RealTables.
std::vector<std::uint8_t> SampleTable() {
    std::ifstream in(plat::testing::SourcePath("samples/network/NB-SALES01/wmi/smbios.bin"),
                     std::ios::binary);
    std::vector<std::uint8_t> raw((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    return {raw.begin() + 8, raw.end()};
}

// Before each test, copies the NB-SALES01 sample into a scratch network and makes it the current
// machine, so that the WMI and memory calls read that copy.
class RawTableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        net_.CopyMachine(plat::testing::SourcePath("samples/network/NB-SALES01"), "NB-SALES01");
        net_.UseMachine("NB-SALES01");
    }
    ScratchNetwork net_;
};

TEST_F(RawTableTest, ReadsTheTableAndItsSystemRecord) {
    std::vector<std::uint8_t> expected = SampleTable();
    std::uint32_t size = 0;
    ASSERT_EQ(GetSMBIOSSize(&size), 0);
    ASSERT_EQ(size, expected.size());
    // The 0xEE fill makes any byte that GetSMBIOSData leaves unwritten differ from the expected
    // table.
    std::vector<std::uint8_t> table(size, 0xEE);
    ASSERT_EQ(GetSMBIOSData(table.data(), size), 0);
    EXPECT_EQ(table, expected);

    std::vector<std::uint8_t> structures(size);
    std::uint32_t copied = 0;
    // Type 1 structures are copied and their count sizes the SystemRecord array. The conversion is
    // then called with kind 0.
    std::uint32_t count = 0;
    ASSERT_EQ(GetTypeInf(table.data(), static_cast<std::int32_t>(size), 1, structures.data(), 0,
                         &copied, &count),
              0);
    std::vector<kal::romtables::mif::SystemRecord> records(count);
    std::uint32_t made = 0;
    ASSERT_EQ(
        ConvertSMBIOStoMIFSized(1, structures.data(), copied, count, records.data(), 0, &made), 0);
    EXPECT_STREQ(records[0].manufacturer, "KALVORN");
    EXPECT_STREQ(records[0].productName, "VENTRA N410");
}

TEST_F(RawTableTest, CopiesNoMoreThanTheArrayHolds) {
    std::vector<std::uint8_t> expected = SampleTable();
    // A buffer 16 bytes longer than the table makes the call return 1, yet the whole table is
    // still copied and the 16 extra bytes, filled with 0xEE beforehand, must read 0.
    std::vector<std::uint8_t> buffer(expected.size() + 16, 0xEE);
    EXPECT_EQ(GetSMBIOSData(buffer.data(), static_cast<std::uint32_t>(buffer.size())), 1);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer.begin()));
    for (std::size_t i = expected.size(); i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0) << i;

    // A 10-byte buffer returns 0 and receives only the table's first 10 bytes.
    std::vector<std::uint8_t> part(10, 0xEE);
    EXPECT_EQ(GetSMBIOSData(part.data(), 10), 0);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), expected.begin()));
}

TEST_F(RawTableTest, LeavesTheCallersComAsItWas) {
    // A fresh thread starts with COM uninitialised. The checks show that GetSMBIOSSize leaves COM
    // uninitialised when the caller had not initialised it, and keeps the caller's own
    // multithreaded or apartment-threaded initialisation, which one CoUninitialize then undoes.
    std::thread([] {
        std::uint32_t size = 0;
        EXPECT_EQ(GetSMBIOSSize(&size), 0);
        EXPECT_FALSE(plat::com::ThreadInitialized());

        ASSERT_EQ(win::CoInitializeEx(nullptr, win::COINIT_MULTITHREADED), win::S_OK);
        EXPECT_EQ(GetSMBIOSSize(&size), 0);
        EXPECT_TRUE(plat::com::ThreadInitialized());
        win::CoUninitialize();
        EXPECT_FALSE(plat::com::ThreadInitialized());

        ASSERT_EQ(win::CoInitializeEx(nullptr, win::COINIT_APARTMENTTHREADED), win::S_OK);
        EXPECT_EQ(GetSMBIOSSize(&size), 0);
        win::CoUninitialize();
        EXPECT_FALSE(plat::com::ThreadInitialized());
    }).join();
}

TEST_F(RawTableTest, FindsTheTableInPhysicalMemory) {
    // The area is read from 0xF0000 for 64 KB. The entry point found there must give 0xDC010, and
    // the table read from that address must equal the sample bytes.
    std::vector<std::uint8_t> area(0x10000, 0xEE);
    ASSERT_EQ(ReadPhysicalMemory(0xF0000, 0x10000, area.data()), 0);
    std::uint32_t address = 0;
    std::uint16_t length = 0;
    ASSERT_EQ(SearchSMBIOS(area.data(), &address, &length), 0);
    EXPECT_EQ(address, 0xDC010u);
    std::vector<std::uint8_t> table(length);
    // The device of the first read was closed, or this open would clash with no sharing.
    ASSERT_EQ(ReadPhysicalMemory(address, length, table.data()), 0);
    EXPECT_EQ(table, SampleTable());

    // 0xFFFFE plus 4 bytes ends at 0x100002, past 1 MB: the read fails and leaves the buffer
    // untouched.
    std::uint8_t beyond[4] = {1, 2, 3, 4};
    EXPECT_EQ(ReadPhysicalMemory(0xFFFFE, 4, beyond), 1);  // the notebook has 1 MB
    EXPECT_EQ(beyond[0], 1);
    // This machine setting removes the memory driver, so any later read fails.
    net_.UseMachine("NB-SALES01")->SetSetting("devices", "readmem", "absent");
    EXPECT_EQ(ReadPhysicalMemory(0xF0000, 4, area.data()), 1);  // no memory driver
}

TEST(RawTable, FailsWithoutTheClassOrTheNamespace) {
    ScratchNetwork net;
    auto m = net.AddMachine("BARE");
    net.UseMachine("BARE");
    // The 99 must survive a failed call unchanged.
    std::uint32_t size = 99;
    EXPECT_EQ(GetSMBIOSSize(&size), 1);
    EXPECT_EQ(size, 99u);
    // Declares the class in the machine's root_WMI.mof without giving it any instance.
    net.WriteFile(m, "wmi/root_WMI.mof",
                  "class MSSmbios_RawSMBiosTables\n{\n"
                  "    [key] string InstanceName;\n    uint32 Size;\n"
                  "    uint8 SMBiosData[];\n};\n");
    EXPECT_EQ(GetSMBIOSSize(&size), 1);  // declared, but no table on this machine
    std::uint8_t buffer[4] = {1, 2, 3, 4};
    EXPECT_EQ(GetSMBIOSData(buffer, 4), 1);
}

// In the first thread, the first InitDll returns 0 and a second call returns 1. The second thread
// gets 1 from its very first call. Each InitDll call is followed by one CoUninitialize.
TEST(InitDll, InitialisesTheThreadOnceAndTheProcessSecurityOnce) {
    std::thread([] {
        EXPECT_EQ(InitDll(), 0);
        EXPECT_EQ(InitDll(), 1);  // the thread was initialised already
        win::CoUninitialize();
        win::CoUninitialize();
    }).join();
    std::thread([] {
        EXPECT_EQ(InitDll(), 1);  // the process's security is fixed by then
        win::CoUninitialize();
    }).join();
}

}  // namespace
