/*
 * Tests the physical-memory image built from a machine's memory folder. Each file named by a hex
 * address is a region: .bin files hold raw bytes and .hex files hold bytes as text. Undeclared
 * bytes read as 0. The size is 0x100000 here, and a [memory] size setting can raise it. A
 * malformed file, a bad size or an overlap refuses the whole image, so reads fail and the size
 * reports 0, and the readmem device serves the same bytes through DeviceIoControl.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/devices/io.h"
#include "platform/devices/memory.h"
#include "platform/testing/scratch.h"

namespace {

using plat::devices::PhysicalMemorySize;
using plat::devices::ReadPhysicalMemory;

// Returns the bytes read, or an empty vector when the read is refused; a read of 0 bytes is empty
// too, so emptiness means refusal only for non-zero sizes.
std::vector<std::uint8_t> Read(const plat::Machine& m, std::uint64_t address, std::size_t size) {
    std::vector<std::uint8_t> bytes(size, 0xEE);
    if (!ReadPhysicalMemory(m, address, bytes)) return {};
    return bytes;
}

TEST(PhysicalMemory, RegionsFromBinaryAndHexFilesOverUndeclaredZeroes) {
    plat::testing::ScratchNetwork net;
    auto m = net.AddMachine("NB");
    net.WriteFile(m, "memory/F0000.bin", std::string("\x01\x02\x03", 3));
    // Leading zeros in the name still give 0xF0004; ';' and '#' start comments to the end of the
    // line and any whitespace separates bytes, leaving 0x0A, 0xFF, 0x7E.
    net.WriteFile(m, "memory/000F0004.hex", "; two bytes\n0a FF # and one more\n\t7e\n");
    EXPECT_EQ(PhysicalMemorySize(*m), 0x100000u);
    // Nine bytes from 0xEFFFE: two zeros below the first region, 1, 2, 3 at 0xF0000, a zero in the
    // gap at 0xF0003, then the hex region from 0xF0004.
    EXPECT_EQ(Read(*m, 0xEFFFE, 9),
              (std::vector<std::uint8_t>{0, 0, 1, 2, 3, 0, 0x0A, 0xFF, 0x7E}));
    EXPECT_EQ(Read(*m, 0xFFFFE, 2), (std::vector<std::uint8_t>{0, 0}));
    // 0xFFFFF plus 2 ends at 0x100001, one past the 0x100000 bytes, so the read fails rather than
    // being cut short.
    EXPECT_TRUE(Read(*m, 0xFFFFF, 2).empty());  // beyond the last byte
    // The largest address plus 2 wraps around, and that read is refused as well.
    EXPECT_TRUE(Read(*m, ~std::uint64_t{0}, 2).empty());

    // A changed file is read again; a declared size extends the memory.
    net.WriteFile(m, "memory/F0000.bin", std::string("\x09", 1));
    m->SetSetting("memory", "size", "0x200000");
    // The one-byte file now leaves 0xF0001 at 0, so nothing of the earlier 2 is kept.
    EXPECT_EQ(Read(*m, 0xF0000, 2), (std::vector<std::uint8_t>{9, 0}));
    EXPECT_EQ(PhysicalMemorySize(*m), 0x200000u);
    // 0x1FFFFF is the last byte of the declared 0x200000.
    EXPECT_EQ(Read(*m, 0x1FFFFF, 1), (std::vector<std::uint8_t>{0}));
}

// An empty region file and a read of no bytes copy nothing, from nowhere or into nowhere.
TEST(PhysicalMemory, EmptyRegionsAndEmptyReads) {
    plat::testing::ScratchNetwork net;
    auto m = net.AddMachine("NB");
    m->SetSetting("devices", "readmem", "present");
    net.WriteFile(m, "memory/F0000.bin", "");
    net.WriteFile(m, "memory/F0004.hex", "; nothing but a comment\n");
    net.WriteFile(m, "memory/F0008.bin", "ab");
    // Twelve bytes from 0xEFFFF reach 0xF000A; only 'a' and 'b' at 0xF0008 and 0xF0009 come from a
    // file, and the empty regions add nothing.
    EXPECT_EQ(Read(*m, 0xEFFFF, 12),
              std::vector<std::uint8_t>({0, 0, 0, 0, 0, 0, 0, 0, 0, 'a', 'b', 0}));
    // An empty span reads nothing and still succeeds.
    EXPECT_TRUE(ReadPhysicalMemory(*m, 0xF0009, {}));

    net.UseMachine("NB");
    win::HANDLE h = win::CreateFile("\\\\.\\readmem", win::GENERIC_READ, 0, nullptr,
                                    win::OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, win::INVALID_HANDLE_VALUE);
    std::uint32_t in[2] = {0xF0009, 0};
    win::DWORD bytes = 77;
    // A zero-size request with no output buffer succeeds and reports 0 bytes.
    EXPECT_EQ(win::DeviceIoControl(h, 0xB000EC00, in, 8, nullptr, 0, &bytes, nullptr), win::TRUE);
    EXPECT_EQ(bytes, 0u);
    win::CloseHandle(h);
}

TEST(PhysicalMemory, MalformedImagesAreRefused) {
    struct Case {
        const char* file;
        const char* text;
        const char* size;  // [memory] size, or null
    } cases[] = {
        {"memory/F0000.hex", "0a 0", nullptr},      // half a byte
        {"memory/F0000.hex", "0a\nzz\n", nullptr},  // not hexadecimal
        {"memory/F0000.hex", "0abc", nullptr},      // bytes run together
        {"memory/F0000.txt", "0a", nullptr},        // unknown kind of file
        {"memory/bios.bin", "x", nullptr},          // not named by an address
        {"memory/F0000.bin", "xy", "0x1000"},       // size does not cover the region
        {"memory/F0000.bin", "xy", "lots"},
    };
    for (const auto& c : cases) {
        // A fresh network per case keeps one bad file from carrying into the next case.
        plat::testing::ScratchNetwork net;
        auto m = net.AddMachine("NB");
        net.WriteFile(m, c.file, c.text);
        if (c.size) m->SetSetting("memory", "size", c.size);
        // Reading a byte of the region itself fails, and the size of 0 shows the whole image was
        // dropped, not only the bad file.
        EXPECT_TRUE(Read(*m, 0xF0000, 1).empty()) << c.file << " " << c.text;
        EXPECT_EQ(PhysicalMemorySize(*m), 0u) << c.file;
    }
    plat::testing::ScratchNetwork net;
    auto m = net.AddMachine("NB");
    net.WriteFile(m, "memory/F0000.bin", "abcd");
    net.WriteFile(m, "memory/F0002.hex", "00");
    // F0000.bin covers 0xF0000 to 0xF0003, so a region at 0xF0002 overlaps it.
    EXPECT_TRUE(Read(*m, 0xF0000, 1).empty());  // overlapping regions
}

TEST(PhysicalMemory, TheReadmemDeviceServesTheImage) {
    using namespace win;
    plat::testing::ScratchNetwork net;
    auto m = net.AddMachine("NB");
    m->SetSetting("devices", "readmem", "present");
    net.WriteFile(m, "memory/F0000.hex", "5F 53 4D 5F");
    net.UseMachine("NB");
    HANDLE h = CreateFile("\\\\.\\readmem", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // A request is 8 bytes, the address then the size as 32-bit words, and the reply is just the
    // bytes read.
    constexpr DWORD kRead = 0xB000EC00;
    struct Case {
        DWORD code;
        std::uint32_t address, size;
        DWORD inSize, outSize;
        LONG error;  // ERROR_SUCCESS: the bytes from the address come back
    } cases[] = {
        {kRead, 0xEFFFE, 6, 8, 8, ERROR_SUCCESS},
        {kRead, 0xFFFFC, 4, 8, 8, ERROR_SUCCESS},  // the last bytes of the memory
        {kRead, 0xF0000, 0, 8, 8, ERROR_SUCCESS},
        {kRead, 0xFFFFE, 4, 8, 8, ERROR_INVALID_PARAMETER},  // beyond the memory
        {kRead, 0xFFFFFFFF, 2, 8, 8, ERROR_INVALID_PARAMETER},
        {kRead, 0xF0000, 6, 8, 4, ERROR_INSUFFICIENT_BUFFER},  // no room for the bytes asked
        {kRead, 0xF0000, 4, 7, 8, ERROR_INSUFFICIENT_BUFFER},  // no whole request
        {kRead + 4, 0xF0000, 4, 8, 8, ERROR_INVALID_FUNCTION},
    };
    for (const auto& c : cases) {
        std::uint32_t in[2] = {c.address, c.size};
        std::array<std::uint8_t, 8> out;
        out.fill(0xEE);
        DWORD bytes = 77;
        BOOL ok = DeviceIoControl(h, c.code, in, c.inSize, out.data(), c.outSize, &bytes, nullptr);
        SCOPED_TRACE(c.address);
        if (c.error != ERROR_SUCCESS) {
            EXPECT_EQ(ok, FALSE);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.error));
            EXPECT_EQ(out[0], 0xEE);
            continue;
        }
        ASSERT_EQ(ok, TRUE);
        // A success returns exactly size bytes, checked against the same range read straight from
        // the image.
        ASSERT_EQ(bytes, c.size);
        std::vector<std::uint8_t> expected = Read(*m, c.address, c.size);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin()));
        // For the zero-size case this checks out[0], so even that read leaves the buffer
        // untouched.
        EXPECT_EQ(out[c.size], 0xEE);  // nothing beyond the reply
    }
    // A file not named by an address refuses the whole image, so a read of a valid range fails
    // with ERROR_GEN_FAILURE; here the byte count pointer is null.
    net.WriteFile(m, "memory/bios.bin", "x");  // the image is refused
    std::uint32_t in[2] = {0xF0000, 1};
    std::uint8_t out = 0;
    EXPECT_EQ(DeviceIoControl(h, kRead, in, 8, &out, 1, nullptr, nullptr), FALSE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
    EXPECT_EQ(CloseHandle(h), TRUE);
}

}  // namespace
