/*
 * Exercises the search for the VRX table in a machine's memory and the readers built on it. A
 * table written by VrxTable is found by a scan, its address is kept as VRXAdr and each item's
 * address under a named value, and later searches take the stored address until it no longer holds
 * a table. The QM entry points and the second build, reached through Plain or Entry, keep their
 * values under kVrxKey and kPlainKey and differ in where they scan and in rewriting items. Find
 * opens and closes both handles around one search.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hwlib/fwcall/kal_fwcall.h"
#include "hwlib/fwcall/records.h"
#include "hwlib/fwcall/tests/firmware_image.h"

namespace {

using namespace win;
using namespace kal::fwcall;
using namespace kal::fwcall::testing;

// Indexed by item type: type n's address is stored under kItemValues[n], as the first test checks
// for all six.
const char* const kItemValues[] = {"OwnerStringAdr", "Battery0Adr", "Battery1Adr",
                                   "TemperatureAdr", "EventLogAdr", "ECResetCommandAdr"};

// A search as the system's callers make it: both handles opened around it.
struct Search {
    // found is the search's result, 1 when the type's entry was read; address and eventLog start
    // at 0xEEEE so an output the search never wrote stays visible.
    std::int32_t found;
    DWORD address, eventLog;
};
template <typename Fn>
Search Find(Fn getAcpiAddr, DWORD type) {
    HANDLE driver = QMOpenKalDriver(), probe = QMOpenACPISystemDriver();
    Search s{0, 0xEEEE, 0xEEEE};
    s.found = getAcpiAddr(type, &s.address, nullptr, driver, probe, &s.eventLog);
    QMCloseKalDriver(driver);
    QMCloseKalDriver(probe);
    return s;
}

class VrxTableSearch : public ::testing::Test {
  protected:
    void SetUp() override {
        m_ = FirmwareMachine(net_, "NB", "XP");
        // Six items at 0xD0000 + 0x100 * type.
        std::vector<std::pair<std::uint16_t, std::uint32_t>> entries;
        // Item type n gets address 0xD0000 + 0x100 * n, so type 3 resolves to 0xD0300.
        for (std::uint16_t type = 0; type < 6; ++type)
            entries.emplace_back(type, 0xD0000 + 0x100 * type);
        table_ = VrxTable(entries);
        // Six entries make 0x38 bytes; a fatal failure here skips the test body, so no case runs
        // on a layout it does not expect.
        ASSERT_EQ(table_.size(), 0x38u);
    }
    plat::testing::ScratchNetwork net_;
    plat::MachinePtr m_;
    std::string table_;
};

TEST_F(VrxTableSearch, FirstSearchScansAndStoresTheNextTakesTheStoredTable) {
    WriteMemory(net_, m_, 0xF5A20, table_);
    Search s = Find(QMGetACPIAddr, 3);
    EXPECT_EQ(s.found, 1);
    EXPECT_EQ(s.address, 0xD0300u);
    // eventLog is 1 here, with a table taken.
    EXPECT_EQ(s.eventLog, 1u);
    EXPECT_EQ(RegistryDword(kVrxKey, "VRXAdr"), 0xF5A20);
    for (int type = 0; type < 6; ++type)
        EXPECT_EQ(RegistryDword(kVrxKey, kItemValues[type]), 0xD0000 + 0x100 * type);

    // The stored table is taken without writing anything.
    net_.ImportRegistry(m_, std::string("[") + kVrxKey + "]\n\"Battery1Adr\"=-\n");
    s = Find(QMGetACPIAddr, 1);
    EXPECT_EQ(s.found, 1);
    EXPECT_EQ(s.address, 0xD0100u);
    EXPECT_EQ(RegistryDword(kVrxKey, "Battery1Adr"), -1);

    // A stale address: the table moved; the scan finds it anew and rewrites every value.
    net_.WriteFile(m_, "memory/F5A20.bin", "");
    WriteMemory(net_, m_, 0xE8010, table_);
    s = Find(QMGetACPIAddr, 2);
    EXPECT_EQ(s.found, 1);
    EXPECT_EQ(RegistryDword(kVrxKey, "VRXAdr"), 0xE8010);
    EXPECT_EQ(RegistryDword(kVrxKey, "Battery1Adr"), 0xD0200);
}

TEST_F(VrxTableSearch, CandidatesTheScanPassesOverOrStopsAt) {
    struct Case {
        const char* what;
        std::string stray;  // at 0xE8000, before the valid table at 0xF5A20
        std::int32_t found;
    } cases[] = {
        {"bad sum", VrxTable({{3, 0x1234}}, 1), 1},
        {"signature only", "$VRY", 1},
        {"odd length", VrxTable({{3, 0x1234}}, 0, 0x0C), 0},
        {"empty table", VrxTable({}), 0},  // valid, but holds nothing
    };
    // Each case gets a fresh machine. The first two strays are passed over and the valid table at
    // 0xF5A20 yields 0xD0300; the scan stops at the last two, where type 3 is not found, so the
    // search fails without reaching 0xF5A20.
    for (const auto& c : cases) {
        plat::testing::ScratchNetwork net;
        auto m = FirmwareMachine(net, "NB", "XP");
        WriteMemory(net, m, 0xE8000, c.stray);
        WriteMemory(net, m, 0xF5A20, table_);
        Search s = Find(QMGetACPIAddr, 3);
        EXPECT_EQ(s.found, c.found) << c.what;
        if (c.found) {
            EXPECT_EQ(s.address, 0xD0300u) << c.what;
        }
    }
}

TEST_F(VrxTableSearch, MissingItemsTablesAndVersionKey) {
    // Only items 4 and 9: type 3 is missing and the search fails, yet the table was taken, so
    // eventLog is 1 and type 4's address is stored as EventLogAdr.
    WriteMemory(net_, m_, 0xF5A20, VrxTable({{4, 0xD0400}, {9, 0xD0900}}));
    Search s = Find(QMGetACPIAddr, 3);
    EXPECT_EQ(s.found, 0);
    EXPECT_EQ(s.eventLog, 1u);
    EXPECT_EQ(RegistryDword(kVrxKey, "EventLogAdr"), 0xD0400);

    plat::testing::ScratchNetwork net;
    auto bare = FirmwareMachine(net, "BARE", "XP");
    EXPECT_EQ(Find(QMGetACPIAddr, 3).found, 0);  // no table anywhere
    // Without the VersionSubkey nothing can be stored: the search fails, the readers fail.
    WriteMemory(net, bare, 0xF5A20, table_);
    net.ImportRegistry(bare, "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Kalvorn\\Kalvorn Orvanel\\3.10]\n");
    EXPECT_EQ(Find(QMGetACPIAddr, 3).found, 0);
    std::uint8_t byte;
    // The item readers return 0 on success and nonzero on failure, the opposite of the search, so
    // 1 here is a failure.
    EXPECT_EQ(QMGetACInf(&byte, 1), 1);
}

TEST_F(VrxTableSearch, TheSecondBuildKeepsItsAddressesElsewhereAndRewritesThem) {
    WriteMemory(net_, m_, 0xF5A20, table_);
    auto plain = Plain<QMGetACPIAddr>("GetACPIAddr");
    // The second build's search stores under kPlainKey and leaves kVrxKey untouched.
    Search s = Find(plain, 3);
    EXPECT_EQ(s.found, 1);
    EXPECT_EQ(s.address, 0xD0300u);
    EXPECT_EQ(RegistryDword(kPlainKey, "VRXAdr"), 0xF5A20);
    EXPECT_EQ(RegistryDword(kVrxKey, "VRXAdr"), -1);
    // Unlike the QM build, this build rewrites the deleted Battery1Adr from the stored table.
    net_.ImportRegistry(m_, std::string("[") + kPlainKey + "]\n\"Battery1Adr\"=-\n");
    EXPECT_EQ(Find(plain, 3).found, 1);
    EXPECT_EQ(RegistryDword(kPlainKey, "Battery1Adr"), 0xD0200);

    // Its scan runs from address 0 to the end of memory, and ends there without a table.
    plat::testing::ScratchNetwork net;
    // The QM build finds no table at 0x7000 while the second build does; once that memory is
    // emptied, the second build's scan ends without one.
    auto low = FirmwareMachine(net, "LOW", "XP");
    WriteMemory(net, low, 0x7000, table_);
    EXPECT_EQ(Find(plain, 5).address, 0xD0500u);
    EXPECT_EQ(Find(QMGetACPIAddr, 5).found, 0);
    net.WriteFile(low, "memory/7000.bin", "");
    EXPECT_EQ(Find(plain, 5).found, 0);
}

TEST_F(VrxTableSearch, WritesTheFlagOnceATableIsTakenAndTheAddressOnceItsEntryIsRead) {
    // No table: neither output is touched.
    Search none = Find(QMGetACPIAddr, 3);
    EXPECT_EQ(none.found, 0);
    // With no table neither output is written, so both keep 0xEEEE.
    EXPECT_EQ(none.address, 0xEEEEu);
    EXPECT_EQ(none.eventLog, 0xEEEEu);

    // The second build rewrites the items of a stored table; a refused write fails the search
    // after the matching entry was read.
    WriteMemory(net_, m_, 0xF5A20, VrxTable({{3, 0xD0300}, {4, 0xD0400}}));
    // VRXAdr is stored beforehand, so the search takes the stored table and goes on to rewrite its
    // items, which the registry.deny setting refuses. The address already holds 0xD0300 from the
    // entry read before the write failed, and eventLog reads 0.
    SetRegistryDword(net_, m_, kPlainKey, "VRXAdr", 0xF5A20);
    m_->SetSetting("registry.deny", "HKLM\\SOFTWARE\\Intel\\CIMgr\\VRXDATA", "write");
    Search refused = Find(Plain<QMGetACPIAddr>("GetACPIAddr"), 3);
    EXPECT_EQ(refused.found, 0);
    EXPECT_EQ(refused.address, 0xD0300u);
    EXPECT_EQ(refused.eventLog, 0u);
}

// The second build's scan over the whole memory on the firmware port, where every word read
// counts as done whatever the firmware answers.
TEST(WholeMemoryScan, EndsAtTheReportedMemoryAndAtAnErrorStatus) {
    struct Case {
        const char* what;
        const char* memorySize;
        const char* firmwareIni;
    } cases[] = {
        {"no table in 1 MB", nullptr, ""},
        {"word reads refused in 1 GB", "0x40000000", "[refuse]\n0xFE00:0x70 = 0x86\n"},
    };
    for (const auto& c : cases) {
        plat::testing::ScratchNetwork net;
        // OLD runs 95, so every word read goes through the firmware port.
        auto m = FirmwareMachine(net, "OLD", "95", c.firmwareIni);
        // 0x40000000 is 1 GB. With every word read refused by status 0x86 the scan still ends
        // without a table and stores no VRXAdr.
        if (c.memorySize) m->SetSetting("memory", "size", c.memorySize);
        Search s = Find(Plain<QMGetACPIAddr>("GetACPIAddr"), 3);
        EXPECT_EQ(s.found, 0) << c.what;
        EXPECT_EQ(RegistryDword(kPlainKey, "VRXAdr"), -1) << c.what;
    }
    // A table within the memory is still found there.
    plat::testing::ScratchNetwork net;
    auto m = FirmwareMachine(net, "OLD", "95");
    WriteMemory(net, m, 0x7000, VrxTable({{3, 0xD0300}}));
    EXPECT_EQ(Find(Plain<QMGetACPIAddr>("GetACPIAddr"), 3).address, 0xD0300u);
}

TEST_F(VrxTableSearch, BlockReadersTakeAnyFourByteAddressValue) {
    // Readers take 3 bytes from the stored address 0xD0002, giving CDE.
    WriteMemory(net_, m_, 0xD0000, "ABCDEFGHIJ");
    using Reader = std::int32_t(void*, DWORD);
    struct Case {
        const char* value;
        Reader* qm;
        const char* plain;
    } readers[] = {{"TemperatureAdr", QMGetTemperatureInf, "GetTemperatureInf"},
                   {"ECResetCommandAdr", QMGetECResetCommandInf, "GetECResetCommandInf"},
                   {"Battery0Adr", QMGetBattery0Inf, "GetBattery0Inf"}};
    struct Stored {
        const char* data;  // as a .reg file writes it
        std::int32_t result;
    } stored[] = {{"dword:000d0002", 0},
                  {"hex:02,00,0d,00", 0},
                  {"hex(b):02,00,0d,00,00,00,00,00", 1},
                  {"hex:02,00,0d", 1}};
    // Every reader, each stored form and both builds are covered. A value of exactly four bytes,
    // DWORD or binary, gives 0 and CDE with the fourth buffer byte untouched; eight or three bytes
    // give 1 and leave the buffer all '-'.
    for (const auto& r : readers) {
        for (const auto& v : stored) {
            for (bool plain : {false, true}) {
                std::string reg = std::string("[") + (plain ? kPlainKey : kVrxKey) + "]\n\"" +
                                  r.value + "\"=" + v.data + "\n";
                // The import overwrites the one value, so each pass sees only its own form.
                net_.ImportRegistry(m_, reg);
                Reader* read =
                    plain ? reinterpret_cast<Reader*>(Entry("libKALFwcall.so", r.plain)) : r.qm;
                char buffer[5] = {'-', '-', '-', '-', '-'};
                EXPECT_EQ(read(buffer, 3), v.result) << r.value << " " << v.data << plain;
                EXPECT_EQ(std::string(buffer, 4), v.result == 0 ? "CDE-" : "----")
                    << r.value << " " << v.data << plain;
            }
        }
    }
}

TEST(AccAcpi, ByTheStoredAddressOrTheNtDriver) {
    using AccAcpi = std::int32_t(DWORD, DWORD, void*, const char*, void*, DWORD);
    auto* get = reinterpret_cast<AccAcpi*>(Entry("libKALFwcall.so", "GetAccACPI"));
    BatteryInf pack1{};
    std::memcpy(pack1.ModelNumber, "PACK1", 5);
    pack1.BatteryPresentRate = 0x01020304;
    // The pack's raw bytes as they sit in memory at 0xD0200.
    std::string block(reinterpret_cast<const char*>(&pack1), sizeof pack1);

    // Windows 2000: the item at the address the named value holds.
    {
        plat::testing::ScratchNetwork net;
        auto m = FirmwareMachine(net, "W2K", "2000");
        WriteMemory(net, m, 0xD0200, block);
        SetRegistryDword(net, m, kPlainKey, "Battery1Adr", 0xD0200);
        std::string out(90, '-');
        // Code 512 copies the whole item at the address held in the named value. `out` keeps 90
        // chars, so matching `block` also requires sizeof BatteryInf to be 90.
        EXPECT_EQ(get(0, 512, out.data(), "Battery1Adr", nullptr, 1), 1);
        EXPECT_EQ(out, block);
        EXPECT_EQ(get(0, 512, out.data(), "Battery0Adr", nullptr, 1), 0);  // not stored
        EXPECT_EQ(get(0, 274, out.data(), "Battery1Adr", nullptr, 1), 0);  // no such code
    }
    // Windows NT 4: the driver's data request for the battery's block.
    plat::testing::ScratchNetwork net;
    auto m = FirmwareMachine(net, "NT", "NT4");
    WriteMemory(net, m, 0xD0200, block);
    WriteMemory(net, m, 0xD0300, std::string(10, 'T'));
    // Item types 2 and 3 point Battery1Adr at the pack at 0xD0200 and TemperatureAdr at the 'T'
    // bytes at 0xD0300.
    WriteMemory(net, m, 0xF5A20, VrxTable({{2, 0xD0200}, {3, 0xD0300}}));
    struct Case {
        DWORD code, battery;
        std::int32_t result;
        std::string bytes;
    } cases[] = {
        {265, 2, 1, block.substr(57, 4)},  // function 2, offset 57, length 4
        {256, 2, 1, block.substr(0, 13)},
        {3, 2, 0, ""},    // not asked of the driver
        {265, 3, 0, ""},  // no third pack
    };
    // Code 265 asks function 2 (the battery) for 4 bytes at offset 57, and code 256 asks for 13
    // bytes from offset 0. Only the copied bytes may change; the second compare checks that the
    // rest of the 16 '-' stay.
    for (const auto& c : cases) {
        std::string out(16, '-');
        EXPECT_EQ(get(0, c.code, out.data(), "Battery1Adr", nullptr, c.battery), c.result)
            << c.code;
        EXPECT_EQ(out.substr(0, c.bytes.size()), c.bytes) << c.code;
        EXPECT_EQ(out.substr(c.bytes.size()), std::string(16 - c.bytes.size(), '-')) << c.code;
    }
}

TEST_F(VrxTableSearch, MemoryAndItemReaders) {
    WriteMemory(net_, m_, 0xD0000, "ABCDEFGHIJ");
    std::uint8_t buffer[8];
    std::memset(buffer, 0xEE, sizeof buffer);
    // Reads exactly 5 bytes and the sixth keeps 0xEE; this reader returns 1 on success, unlike the
    // item readers.
    EXPECT_EQ(QMReadMemory32(0xD0000, buffer, 5), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 6), "ABCDE\xEE");
    // A zero-length read succeeds without touching any buffer.
    EXPECT_EQ(QMReadMemory32(0xD0000, nullptr, 0), 1);
    EXPECT_EQ(QMReadMemory32(0xFFFFE, buffer, 4), 0);  // beyond the memory

    // Stored so that base + 57 lands on 0xD0000 - 57 + 2 + 57 = 0xD0002, whose four bytes are
    // CDEF.
    SetRegistryDword(net_, m_, kVrxKey, "BiosAddress01", 0xD0000 - 57 + 2);
    EXPECT_EQ(QMGetAccACPITemp(0, 265, buffer, nullptr), 1);  // 4 bytes at the base + 57
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "CDEF");
    EXPECT_EQ(QMGetAccACPITemp(0, 274, buffer, nullptr), 0);

    SetRegistryDword(net_, m_, kVrxKey, "Battery0Adr", 0xD0003);
    std::uint8_t ac = 0;
    // Returns 0 and the byte 'C', the one at 0xD0002, one below the stored 0xD0003.
    EXPECT_EQ(QMGetACInf(&ac, 1), 0);
    EXPECT_EQ(ac, 'C');
    EXPECT_EQ(QMGetOwnerStringInf(buffer, 2), 1);  // no address stored
}

}  // namespace
