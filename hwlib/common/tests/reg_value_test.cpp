/*
 * Tests the single-call registry helpers on a scratch machine seeded with a five-byte text and a
 * text stored without its terminator. It covers exact and short buffers, missing keys and values,
 * creation of missing key levels, and GetRegText's termination.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "hwlib/common/reg_value.h"
#include "platform/testing/scratch.h"

namespace {

using namespace win;
using kal::common::DelRegValue;
using kal::common::GetRegText;
using kal::common::GetRegValue;
using kal::common::SetRegValue;

class RegValueTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_ = net_.AddMachine("PC");
        net_.UseMachine("PC");
        // "abcd" with its terminator is 5 bytes; "raw" was stored without one.
        net_.ImportRegistry(m_, "[HKEY_LOCAL_MACHINE\\SOFTWARE\\T]\n\"Five\"=\"abcd\"\n\"Raw\"=hex(1):72,00,61,00,77,00\n");
    }
    plat::testing::ScratchNetwork net_;
    plat::MachinePtr m_;
};

TEST_F(RegValueTest, ReadsIntoABufferOfExactlyTheValuesSizeOnly) {
    struct Case {
        DWORD bufferSize;
        std::int32_t result;
        DWORD sizeAfter;
    } cases[] = {{5, 0, 5}, {64, 0, 5}, {4, 1, 5}};
    for (const auto& c : cases) {
        char buf[64];
        // The '#' fill means a read that left out the terminator would show up in EXPECT_STREQ.
        std::memset(buf, '#', sizeof buf);
        DWORD type = 0, size = c.bufferSize;
        EXPECT_EQ(GetRegValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\T", "Five", &type,
                              reinterpret_cast<BYTE*>(buf), &size), c.result) << c.bufferSize;
        EXPECT_EQ(size, c.sizeAfter) << c.bufferSize;
        if (c.result == 0) {
            EXPECT_STREQ(buf, "abcd");
        }
    }
}

TEST_F(RegValueTest, MissingKeyOrValueFails) {
    DWORD type, size = 8;
    BYTE buf[8];
    // A missing value and then a missing key: reads and deletes both fail with 1.
    EXPECT_EQ(GetRegValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\T", "Nope", &type, buf, &size), 1);
    EXPECT_EQ(GetRegValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nope", "Five", &type, buf, &size), 1);
    EXPECT_EQ(DelRegValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\T", "Nope"), 1);
    EXPECT_EQ(DelRegValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nope", "Five"), 1);
}

TEST_F(RegValueTest, SetCreatesMissingLevelsAndDeleteKeepsTheKey) {
    const DWORD v = 7;
    ASSERT_EQ(SetRegValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\New\\A\\B", "N", REG_DWORD,
                          reinterpret_cast<const BYTE*>(&v), 4), 0);
    DWORD type = 0, out = 0, size = 4;
    ASSERT_EQ(GetRegValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\New\\A\\B", "N", &type,
                          reinterpret_cast<BYTE*>(&out), &size), 0);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(out, 7u);
    EXPECT_EQ(DelRegValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\New\\A\\B", "N"), 0);
    // After the delete the value is gone, but as the open below shows, key B stays.
    EXPECT_EQ(GetRegValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\New\\A\\B", "N", &type,
                          reinterpret_cast<BYTE*>(&out), &size), 1);
    HKEY key;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\New\\A\\B", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(RegValueTest, TextsStoredWithoutTerminatorAreNeverReadPastTheirEnd) {
    struct Case {
        const char* name;
        DWORD size;
        std::int32_t result;
        const char* text;
    } cases[] = {{"Raw", 4, 0, "raw"}, {"Raw", 3, 1, nullptr}, {"Five", 5, 0, "abcd"}, {"Five", 4, 1, nullptr}};
    for (const auto& c : cases) {
        char buf[8];
        // The '#' fill would expose a read past the text's end as extra characters.
        std::memset(buf, '#', sizeof buf);
        EXPECT_EQ(GetRegText(HKEY_LOCAL_MACHINE, "SOFTWARE\\T", c.name, buf, c.size), c.result) << c.name << c.size;
        if (c.text) {
            EXPECT_STREQ(buf, c.text);
        }
    }
}

}  // namespace
