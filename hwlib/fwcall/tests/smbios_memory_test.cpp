/*
 * Checks how the SMBIOS table is found in a scratch machine's memory and copied out. An entry
 * point written into memory names the table, GetSMBIOSDataFromMemorySized copies it, and the entry
 * point's address is kept as HeaderAddress under kSmbiosKey for later calls. The fixture puts a
 * 0x0A7C-byte patterned table at 0xDC010, and Read checks each call's result and trims the buffer
 * to the reported length.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hwlib/fwcall/kal_fwcall.h"
#include "hwlib/fwcall/tests/firmware_image.h"

namespace {

using namespace win;
using namespace kal::fwcall::testing;

constexpr const char* kSmbiosKey =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Kalvorn\\Kalvorn Orvanel\\3.10\\SMBIOS";

// A 31-byte entry point for a table of `length` bytes at `address`; `spoil` breaks its sum.
std::string EntryPoint(std::uint16_t length, std::uint32_t address, std::uint8_t lengthByte = 0x1F,
                       std::uint8_t spoil = 0) {
    // The anchor goes in bytes 0-3, the checksum in byte 4 and the length byte in byte 5; the
    // table's length goes to 0x16 and its address to 0x18, in host byte order.
    std::string e(31, '\0');
    std::memcpy(e.data(), "_SM_", 4);
    e[5] = static_cast<char>(lengthByte);
    std::memcpy(e.data() + 0x16, &length, 2);
    std::memcpy(e.data() + 0x18, &address, 4);
    std::uint8_t sum = 0;
    // Byte 4 is still 0 while summing and only 31 bytes exist. So a length byte of 0x20 sums the
    // same bytes as 0x1F yet claims one more, and a length byte of 0 sums none, leaving byte 4
    // equal to `spoil`.
    for (std::size_t i = 0; i < std::min<std::size_t>(lengthByte, 31); ++i)
        sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(e[i]));
    // Makes the checked bytes add up to `spoil` modulo 256: a sum of 0x37 puts 0xC9 here, and 0x37
    // + 0xC9 = 0x100, that is 0.
    e[4] = static_cast<char>(-sum + spoil);
    return e;
}

class SmbiosFromMemory : public ::testing::Test {
  protected:
    void SetUp() override {
        m_ = FirmwareMachine(net_, "NB", "XP");
        // Byte i holds i * 7 truncated to a char, so a copy from a wrong offset or of a wrong
        // length fails the compare with Table().
        for (std::size_t i = 0; i < table_.size(); ++i) table_[i] = static_cast<char>(i * 7);
        WriteMemory(net_, m_, 0xDC010, table_);
    }
    std::vector<std::uint8_t> Read(std::int32_t expect, DWORD size = 0xFFFF) {
        std::vector<std::uint8_t> buffer(size);
        // Starts at 0xEEEE so an unwritten length shows; on a failing call the whole buffer comes
        // back unresized.
        DWORD length = 0xEEEE;
        EXPECT_EQ(GetSMBIOSDataFromMemorySized(buffer.data(), size, &length), expect);
        if (expect) buffer.resize(length);
        return buffer;
    }
    std::vector<std::uint8_t> Table() const { return {table_.begin(), table_.end()}; }
    plat::testing::ScratchNetwork net_;
    plat::MachinePtr m_;
    std::string table_ = std::string(0x0A7C, '\0');
};

TEST_F(SmbiosFromMemory, ScansOnceThenTakesTheStoredEntryPoint) {
    WriteMemory(net_, m_, 0xFE350, EntryPoint(0x0A7C, 0xDC010));
    EXPECT_EQ(Read(1), Table());
    EXPECT_EQ(RegistryDword(kSmbiosKey, "HeaderAddress"), 0xFE350);
    // Stored: a second entry point lower in the area is not looked for.
    WriteMemory(net_, m_, 0xF0000, EntryPoint(0x10, 0xDC010));
    // Still 0x0A7C bytes, not the 0x10 that the lower entry point describes.
    EXPECT_EQ(Read(1).size(), 0x0A7Cu);
    // The Part's own form copies into a buffer of the largest table.
    std::vector<std::uint8_t> buffer(0xFFFF);
    DWORD length = 0;
    EXPECT_EQ(GetSMBIOSDataFromMemory(buffer.data(), &length), 1);
    EXPECT_EQ(length, 0x0A7Cu);
    // Stale: the stored address holds no entry point any more.
    net_.WriteFile(m_, "memory/FE350.bin", "");
    // The rescan finds the 0x10-byte entry point at 0xF0000 and replaces the stored address.
    EXPECT_EQ(Read(1).size(), 0x10u);
    EXPECT_EQ(RegistryDword(kSmbiosKey, "HeaderAddress"), 0xF0000);
}

TEST_F(SmbiosFromMemory, EntryPointsThatDoNotPassAndTablesThatCannotBeCopied) {
    struct Case {
        const char* what;
        std::string entry;  // at 0xF0010
        DWORD bufferSize;
        std::int32_t result;
    } cases[] = {
        {"bad sum", EntryPoint(0x0A7C, 0xDC010, 0x1F, 1), 0xFFFF, 0},
        {"length byte beyond the bytes read", EntryPoint(0x0A7C, 0xDC010, 0x20), 0xFFFF, 0},
        {"length byte 0", EntryPoint(0x0A7C, 0xDC010, 0, 5), 0xFFFF, 1},
        {"buffer too small", EntryPoint(0x0A7C, 0xDC010), 0x0A7B, 0},
        {"table beyond the memory", EntryPoint(0x0100, 0xFFFF0), 0xFFFF, 0},
        {"no anchor", "_SN_", 0xFFFF, 0},
    };
    // Each case gets a fresh network, so no HeaderAddress from a previous case is taken. A length
    // byte of 0 passes although its checksum byte is 5; 0x0A7B is one byte short of the table;
    // 0xFFFF0 + 0x100 runs to 0x1000F0.
    for (const auto& c : cases) {
        plat::testing::ScratchNetwork net;
        auto m = FirmwareMachine(net, "NB", "XP");
        WriteMemory(net, m, 0xF0010, c.entry);
        std::vector<std::uint8_t> buffer(c.bufferSize);
        DWORD length = 0;
        EXPECT_EQ(GetSMBIOSDataFromMemorySized(buffer.data(), c.bufferSize, &length), c.result)
            << c.what;
        // RegistryDword gives -1 for an absent value, so the address is stored only when the copy
        // succeeds.
        EXPECT_EQ(RegistryDword(kSmbiosKey, "HeaderAddress"), c.result ? 0xF0010 : -1) << c.what;
    }
}

}  // namespace
