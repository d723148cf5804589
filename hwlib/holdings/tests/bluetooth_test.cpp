// The Bluetooth adapter's identity from its driver's service keys.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hwlib/common/reg_value.h"
#include "hwlib/holdings/kal_holdings.h"
#include "platform/testing/scratch.h"

namespace {

// These are the keys the reader opens; the cases write their values here.
constexpr const char* kService = "SYSTEM\\CurrentControlSet\\Services\\Kalrfbd";
constexpr const char* kInfo = "SYSTEM\\CurrentControlSet\\Services\\Kalrfbd\\Info";

// Every byte starts as 'x', so a first byte that is still 'x' shows the buffer was never written.
struct Buffers {
    char description[32], address[32], maker[32], name[64];
    Buffers() { std::memset(this, 'x', sizeof *this); }
};

TEST(GetBluetoothInf, ServiceValuesAgainstTheCallersBuffers) {
    // Six bytes is the shortest value accepted, and eight bytes fill the reader's buffer exactly.
    const std::vector<win::BYTE> sixBytes = {0x00, 0x0E, 0x9B, 0x12, 0x34, 0x56};
    const std::vector<win::BYTE> eightBytes = {0x00, 0x0E, 0x9B, 0x12, 0x34, 0x56, 0, 0};
    // The cases cover buffer limits. A 17-character name plus its terminator fits nameSize 18 but
    // not 17. A 9-byte address is one byte more than the reader's 8-byte buffer and is expected to
    // fail.
    struct Case {
        const char* name;
        const char* displayName;        // null: no value
        std::vector<win::BYTE> bdAddr;  // empty: no value
        std::int32_t addressSize, makerSize, nameSize;
        std::int32_t result;
        const char* nameRead;  // null: untouched
        const char* address;   // null: untouched
    } cases[] = {
        {"present", "Kalvorn Bluetooth", eightBytes, 18, 8, 64, 0, "Kalvorn Bluetooth",
         "00:0e:9b:12:34:56"},
        {"six bytes", "BT", sixBytes, 32, 32, 64, 0, "BT", "00:0e:9b:12:34:56"},
        {"no name", nullptr, eightBytes, 18, 8, 64, 1, nullptr, nullptr},
        {"name fills the buffer", "Kalvorn Bluetooth", eightBytes, 18, 8, 18, 0,
         "Kalvorn Bluetooth", "00:0e:9b:12:34:56"},
        {"name longer than the buffer", "Kalvorn Bluetooth", eightBytes, 18, 8, 17, 1, nullptr,
         nullptr},
        {"no address", "BT", {}, 18, 8, 64, 1, "BT", nullptr},
        {"address longer than 8 bytes", "BT", std::vector<win::BYTE>(9, 1), 18, 8, 64, 1, "BT",
         nullptr},
        {"address shorter than 6 bytes", "BT", {1, 2, 3, 4}, 18, 8, 64, 1, "BT", nullptr},
        {"address buffer too small", "BT", eightBytes, 17, 8, 64, 1, "BT", nullptr},
        {"maker buffer too small", "BT", eightBytes, 18, 7, 64, 1, "BT", nullptr},
    };
    // Each case gets its own scratch network and its own machine (PC1, PC2 and so on), so no case
    // sees another's values.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plat::testing::ScratchNetwork net;
        net.AddMachine("PC" + std::to_string(++n));
        net.UseMachine("PC" + std::to_string(n));
        if (c.displayName) {
            // DisplayName is written as REG_SZ, terminator included.
            ASSERT_EQ(kal::common::SetRegValue(
                          win::HKEY_LOCAL_MACHINE, kService, "DisplayName", win::REG_SZ,
                          reinterpret_cast<const win::BYTE*>(c.displayName),
                          static_cast<win::DWORD>(std::strlen(c.displayName) + 1)),
                      0);
        }
        if (!c.bdAddr.empty()) {
            // BD_ADDR is written as REG_BINARY holding exactly the case's bytes.
            ASSERT_EQ(
                kal::common::SetRegValue(win::HKEY_LOCAL_MACHINE, kInfo, "BD_ADDR", win::REG_BINARY,
                                         c.bdAddr.data(), static_cast<win::DWORD>(c.bdAddr.size())),
                0);
        }
        Buffers b;
        // A description size of 4 is passed but never used.
        EXPECT_EQ(GetBluetoothInf(b.description, b.address, b.maker, b.name, 4, c.addressSize,
                                  c.makerSize, c.nameSize),
                  c.result);
        // The description buffer must stay untouched in every case.
        EXPECT_EQ(b.description[0], 'x');
        if (c.nameRead) {
            EXPECT_STREQ(b.name, c.nameRead);
        } else {
            // A missing or too-long name returns before anything is written.
            EXPECT_EQ(b.name[0], 'x');
        }
        // The address and the maker are written together or not at all, because every later
        // failure returns before either is written.
        if (c.address) {
            EXPECT_STREQ(b.address, c.address);
            EXPECT_STREQ(b.maker, "Kalvorn");
        } else {
            EXPECT_EQ(b.address[0], 'x');
            EXPECT_EQ(b.maker[0], 'x');
        }
    }
}

TEST(GetBluetoothInf, SampleNotebook) {
    plat::testing::ScratchNetwork net;
    // A sample machine copied from the source tree supplies real registry values, and the buffers
    // are larger than needed.
    net.CopyMachine(plat::testing::SourcePath("samples/network/NB-SALES01"), "NB-SALES01");
    net.UseMachine("NB-SALES01");
    Buffers b;
    ASSERT_EQ(GetBluetoothInf(b.description, b.address, b.maker, b.name, 32, 32, 32, 64), 0);
    EXPECT_STREQ(b.name, "Kalvorn Bluetooth Radio");
    EXPECT_STREQ(b.address, "00:0e:9b:c4:12:7a");
}

}  // namespace
