/*
 * Tests the product-key registry helpers on a scratch network whose machine PC is the one in use.
 * It covers finding the version subkey under the product key, building its path, reading, writing
 * and deleting values under it, and the same value operations on other machines by name. The
 * routines do not share a success code. FindVersionSubkey, ReadVersionValue, WriteVersionValue and
 * DeleteVersionValue return 0 on success, while BuildVersionKeyPath and the machine routines
 * return 1.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hwlib/common/product_key.h"
#include "platform/testing/scratch.h"

namespace {

using namespace win;
using namespace kal::common;

// The imported key spells the product name in upper case while the finders' paths use mixed case;
// the tests expect both to name the same key.
constexpr const char* kKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Kalvorn\\KALVORN Orvanel";

class ProductKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test starts on a fresh machine and imports only the keys it needs.
        m_ = net_.AddMachine("PC");
        net_.UseMachine("PC");
    }
    void Import(const plat::MachinePtr& m, const std::string& text) { net_.ImportRegistry(m, text); }
    plat::testing::ScratchNetwork net_;
    plat::MachinePtr m_;
};

TEST_F(ProductKeyTest, BothFindersChooseTheSubkeyEnumeratedLast) {
    // 3.10 is imported before 2.00, yet both finders pick 3.10, the subkey enumerated last.
    Import(m_, std::string("[") + kKey + "\\3.10]\n\"ConnectionName\"=\".\"\n[" + kKey + "\\2.00]\n");
    char name[kLocalPathSize];
    ASSERT_EQ(FindVersionSubkey(name), 0);
    EXPECT_STREQ(name, "3.10");
    char path[kMachinePathSize];
    ASSERT_EQ(BuildVersionKeyPath("", path), 1);
    EXPECT_STREQ(path, "SOFTWARE\\Kalvorn\\Kalvorn Orvanel\\3.10");
    // The empty subkey: the path ends with the backslash and addresses the version key itself.
    char text[512] = {};
    // The empty machine name addresses PC, the machine in use.
    ASSERT_EQ(QueryMachineValue("", HKEY_LOCAL_MACHINE, (std::string(path) + "\\").c_str(), "ConnectionName",
                                reinterpret_cast<BYTE*>(text), sizeof text), 1);
    EXPECT_STREQ(text, ".");
}

TEST_F(ProductKeyTest, MissingKeyOrNoSubkeyFailsEveryRoutine) {
    char name[kLocalPathSize], path[kMachinePathSize];
    DWORD type, size = 4;
    BYTE data[4];
    EXPECT_EQ(FindVersionSubkey(name), 1);
    // A null subkey addresses the version key itself, which cannot be found yet.
    EXPECT_EQ(ReadVersionValue(HKEY_LOCAL_MACHINE, nullptr, "X", &type, data, &size), 1);
    EXPECT_EQ(WriteVersionValue(HKEY_LOCAL_MACHINE, nullptr, "X", REG_DWORD, data, 4), 1);
    EXPECT_EQ(BuildVersionKeyPath("", path), 0);
    // The product key now exists but has no version subkey beneath it.
    Import(m_, std::string("[") + kKey + "]\n");
    EXPECT_EQ(FindVersionSubkey(name), 1);
    EXPECT_EQ(BuildVersionKeyPath("", path), 0);
    std::string text;
    // The failed write must not have created a key named X under the product key.
    EXPECT_FALSE(plat::registry::ExportText(*m_, std::string(kKey) + "\\X", text)) << "nothing was created";
}

TEST_F(ProductKeyTest, TheFindersTakeTheLongestNameAKeyCanHave) {
    // 255 characters, the most a key name holds, fit both finders' buffers with the terminator.
    const std::string longest(255, 'z');
    Import(m_, std::string("[") + kKey + "\\1.00]\n[" + kKey + "\\" + longest + "]\n");
    char name[kLocalPathSize];
    ASSERT_EQ(FindVersionSubkey(name), 0);
    EXPECT_EQ(std::string(name), longest);
    char path[kMachinePathSize];
    ASSERT_EQ(BuildVersionKeyPath("", path), 1);
    EXPECT_EQ(std::string(path), "SOFTWARE\\Kalvorn\\Kalvorn Orvanel\\" + longest);
    // Its path does not fit a 256-byte buffer: refused, not cut.
    EXPECT_EQ(BuildVersionKeyPath("", path, 256), 0);
}

TEST_F(ProductKeyTest, VersionValuesReadWriteAndDelete) {
    Import(m_, std::string("[") + kKey + "\\3.10]\n\"PathName\"=\"C:\\\\K\"\n");
    const char one[] = "1";
    ASSERT_EQ(WriteVersionValue(HKEY_LOCAL_MACHINE, "CustomizeOption\\System", "Model", REG_SZ,
                                reinterpret_cast<const BYTE*>(one), 2), 0);
    char buf[8];
    DWORD type = 0, size = sizeof buf;
    ASSERT_EQ(ReadVersionValue(HKEY_LOCAL_MACHINE, "CustomizeOption\\System", "Model", &type,
                               reinterpret_cast<BYTE*>(buf), &size), 0);
    EXPECT_STREQ(buf, "1");
    size = sizeof buf;
    // The null subkey reads PathName straight from the version key.
    ASSERT_EQ(ReadVersionValue(HKEY_LOCAL_MACHINE, nullptr, "PathName", &type, reinterpret_cast<BYTE*>(buf), &size), 0);
    EXPECT_STREQ(buf, "C:\\K");
    EXPECT_EQ(DeleteVersionValue(HKEY_LOCAL_MACHINE, "PathName"), 0);
    // The second delete fails because the value is already gone.
    EXPECT_EQ(DeleteVersionValue(HKEY_LOCAL_MACHINE, "PathName"), 1);
    // A path longer than the local buffer is refused.
    std::string deep(300, 'd');
    // The 300-character subkey is refused with 1, the failure code of the version routines.
    EXPECT_EQ(WriteVersionValue(HKEY_LOCAL_MACHINE, deep.c_str(), "X", REG_SZ, reinterpret_cast<const BYTE*>(one), 2), 1);
}

TEST_F(ProductKeyTest, MachineValuesOnThisAndOtherMachines) {
    auto other = net_.AddMachine("OTHER");
    Import(other, std::string("[") + kKey + "\\3.10]\n\"ConnectionName\"=\"PC\"\n\"Flag\"=dword:00000003\n\"Big\"=\"" +
                      std::string(600, 'b') + "\"\n");
    auto gone = net_.AddMachine("GONE");
    Import(gone, std::string("[") + kKey + "\\3.10]\n");
    // GONE holds the key but is marked unreachable, so it must fail like NOSUCH, which does not
    // exist.
    gone->SetSetting("network", "unreachable", "yes");
    const char* key = "SOFTWARE\\Kalvorn\\Kalvorn Orvanel\\3.10";

    DWORD flag = 0;
    EXPECT_EQ(QueryMachineValue("OTHER", HKEY_LOCAL_MACHINE, key, "Flag", reinterpret_cast<BYTE*>(&flag), 4), 1);
    EXPECT_EQ(flag, 3u);
    // A missing value returns 0, the failure code of QueryMachineValue.
    EXPECT_EQ(QueryMachineValue("OTHER", HKEY_LOCAL_MACHINE, key, "Nope", reinterpret_cast<BYTE*>(&flag), 4), 0);

    // A value larger than the caller's buffer is refused and the buffer left as it was.
    char small[512];
    std::memset(small, '#', sizeof small);
    EXPECT_EQ(QueryMachineValue("OTHER", HKEY_LOCAL_MACHINE, key, "Big", reinterpret_cast<BYTE*>(small), sizeof small), 0);
    EXPECT_EQ(small[0], '#');

    EXPECT_EQ(SetMachineStringValue("OTHER", key, "ConnectionName", "NB1"), 1);
    char text[16] = {};
    // The machine name matches regardless of case: "other" finds OTHER.
    EXPECT_EQ(QueryMachineValue("other", HKEY_LOCAL_MACHINE, key, "ConnectionName", reinterpret_cast<BYTE*>(text), sizeof text), 1);
    EXPECT_STREQ(text, "NB1");
    // Setting a value under a missing key fails instead of creating the key, as the export below
    // checks.
    EXPECT_EQ(SetMachineStringValue("OTHER", "SOFTWARE\\Nowhere", "X", "1"), 0);
    std::string exported;
    EXPECT_FALSE(plat::registry::ExportText(*other, "HKLM\\SOFTWARE\\Nowhere", exported)) << "nothing was created";
    EXPECT_EQ(DeleteMachineValue("OTHER", key, "ConnectionName"), 1);
    // Once deleted, a second delete reports failure.
    EXPECT_EQ(DeleteMachineValue("OTHER", key, "ConnectionName"), 0);

    char path[kMachinePathSize];
    // Every routine fails both for an unreachable machine and for an unknown one.
    for (const char* machine : {"GONE", "NOSUCH"}) {
        EXPECT_EQ(BuildVersionKeyPath(machine, path), 0) << machine;
        EXPECT_EQ(QueryMachineValue(machine, HKEY_LOCAL_MACHINE, key, "Flag", reinterpret_cast<BYTE*>(&flag), 4), 0);
        EXPECT_EQ(SetMachineStringValue(machine, key, "X", "1"), 0) << machine;
        EXPECT_EQ(DeleteMachineValue(machine, key, "X"), 0) << machine;
    }
}

}  // namespace
