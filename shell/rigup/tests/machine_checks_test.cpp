// The installer's machine checks on hand-built machines and on the samples' real tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "hwlib/romtables/tests/real_tables.h"
#include "platform/registry/registry.h"
#include "platform/testing/scratch.h"
#include "shell/rigup/rigup.h"

namespace {

using kal::romtables::testing::Join;
using kal::romtables::testing::MakeStructure;
using kal::romtables::testing::Table;
using plat::testing::ScratchNetwork;

// A class declaration with no instances. WithTable pairs it with wmi/smbios.bin for the table
// data, while the Size test appends an instance to this same text.
constexpr char kRawTablesClass[] =
    "#pragma namespace(\"\\\\\\\\.\\\\root\\\\WMI\")\n"
    "class MSSmbios_RawSMBiosTables\n{\n    [key] string InstanceName;\n    uint32 Size;\n"
    "    uint8 SMBiosData[];\n};\n";

// A raw table in the form wmi/smbios.bin holds it: the 8-byte header, then the structures.
std::string RawFile(const Table& table) {
    // The four leading bytes go in as given. The table's length follows as a 32-bit count, low
    // byte first. A 300-byte table, for instance, adds 0x2C, 0x01, 0, 0.
    std::string raw = {0, 2, 3, 0};
    std::uint32_t n = static_cast<std::uint32_t>(table.size());
    for (int i = 0; i < 4; ++i) raw += static_cast<char>(n >> (8 * i));
    raw.append(table.begin(), table.end());
    return raw;
}

// The structures are joined in this order: types 0, 1, optionally 15, then 127. Without eventLog,
// an empty Table goes in the third place.
Table SystemTable(const char* manufacturer, const char* product, bool eventLog) {
    Table system(8, 0);
    system[4] = 1;
    system[5] = 2;
    Table log(0x17, 0);
    return Join(
        {MakeStructure(0, Table(0x12, 0), {}), MakeStructure(1, system, {manufacturer, product}),
         eventLog ? MakeStructure(15, log, {}) : Table{}, MakeStructure(127, Table(4, 0), {})});
}

// Each test builds machines on its own scratch network. Every new machine becomes the current one,
// so the exports called next read it.
class ChecksTest : public ::testing::Test {
  protected:
    // count_ numbers the machines PC1, PC2 and so on, so a test that calls Use once per case never
    // reuses a name.
    plat::MachinePtr Use(const std::string& os = "XP") {
        auto m = net_.AddMachine("PC" + std::to_string(++count_), os);
        net_.UseMachine(m->Name());
        return m;
    }
    // Writes the same two files a real machine keeps under wmi/, so the checks read the hand-built
    // table just as they would a sample's.
    plat::MachinePtr WithTable(const Table& table) {
        auto m = Use();
        net_.WriteFile(m, "wmi/root_WMI.mof", kRawTablesClass);
        net_.WriteFile(m, "wmi/smbios.bin", RawFile(table));
        return m;
    }
    ScratchNetwork net_;
    int count_ = 0;
};

// A fresh machine per case: each answer comes only from that case's operating system. By these
// rows, NT4, 2000 and XP get their own codes, and the three 9x systems share 10.
TEST_F(ChecksTest, WindowsVersion) {
    struct Case {
        const char* os;
        std::int32_t expected;
    } cases[] = {{"NT4", 1}, {"2000", 2}, {"XP", 3}, {"98", 10}, {"95", 10}, {"Me", 10}};
    for (const Case& c : cases) {
        Use(c.os);
        EXPECT_EQ(GetWindowsVersion(), c.expected) << c.os;
    }
}

// The stamp is read back with its returned size, so a value longer or shorter than the six
// expected bytes fails the comparison. The eight-byte buffer leaves room for a longer one to be
// read and caught.
TEST_F(ChecksTest, LogTimeFromTheMachinesClock) {
    auto m = Use();
    m->SetSetting("clock", "now", "2002-03-05 14:07:09");
    ASSERT_EQ(SetSMBIOSLogTime(), 0);
    win::BYTE stamp[8] = {};
    win::DWORD size = sizeof stamp;
    win::HKEY key;
    ASSERT_EQ(win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Kalvorn\\Kalvorn Orvanel", 0,
                                win::KEY_READ, &key),
              win::ERROR_SUCCESS);
    win::DWORD type = 0;
    ASSERT_EQ(win::RegQueryValueEx(key, "LatestLogTime", nullptr, &type, stamp, &size),
              win::ERROR_SUCCESS);
    win::RegCloseKey(key);
    EXPECT_EQ(type, win::REG_BINARY);
    EXPECT_EQ(std::vector<win::BYTE>(stamp, stamp + size),
              (std::vector<win::BYTE>{2, 3, 5, 14, 7, 9}));
}

// By these rows, IsPhenixBIOS answers 1 exactly when the table has no event-log structure,
// whatever the names. IsSupportedDesktopMachine needs the maker to begin "KALVORN" and the product
// "DERVIN", with case counted.
TEST_F(ChecksTest, SupportedDesktopAndEventLogOnHandBuiltTables) {
    struct Case {
        const char* manufacturer;
        const char* product;
        bool eventLog;
        std::int32_t desktop;
        std::int32_t phenix;
    } cases[] = {
        {"KALVORN", "DERVIN D520", false, 1, 1},
        {"KALVORN", "Dervin 310", true, 1, 0},
        {"Kalvorn", "DERVIN D520", false, 0, 1},  // mixed-case maker
        {"KALVORN", "dervin d520", false, 0, 1},  // product in lower case
        {"KALVORN", "VENTRA N410", true, 0, 0},
        {"KALVORN INC.", "DERVINX", false, 1, 1},  // the first 7 and 6 characters count
    };
    for (const Case& c : cases) {
        // The case struct has no name of its own, so the trace labels a failure by maker and
        // product.
        SCOPED_TRACE(std::string(c.manufacturer) + "/" + c.product);
        WithTable(SystemTable(c.manufacturer, c.product, c.eventLog));
        EXPECT_EQ(IsSupportedDesktopMachine(), c.desktop);
        EXPECT_EQ(IsPhenixBIOS(), c.phenix);
    }
}

// Copies of the real sample machines, read from their own wmi files. The last part checks that a
// machine with no class file gives 0 rather than an error.
TEST_F(ChecksTest, SupportedDesktopAndEventLogOnTheSamples) {
    struct Case {
        const char* machine;
        std::int32_t desktop;
        std::int32_t phenix;
    } cases[] = {{"NB-SALES01", 0, 0}, {"DT-LAB02", 1, 1}};
    for (const Case& c : cases) {
        net_.CopyMachine(plat::testing::SourcePath(std::string("samples/network/") + c.machine),
                         c.machine);
        net_.UseMachine(c.machine);
        EXPECT_EQ(IsSupportedDesktopMachine(), c.desktop) << c.machine;
        EXPECT_EQ(IsPhenixBIOS(), c.phenix) << c.machine;
    }
    // Without the class: 0 from both.
    Use();
    EXPECT_EQ(IsSupportedDesktopMachine(), 0);
    EXPECT_EQ(IsPhenixBIOS(), 0);
}

// WMI's `Size` is the length the buffers are made of; a Size no SMBIOS table can have is
// refused as an allocation that failed, whatever the data hold.
TEST_F(ChecksTest, ASizeBeyondAnyTableGivesNothing) {
    const Table table = SystemTable("KALVORN", "DERVIN D520", false);
    struct Case {
        std::uint64_t size;
        std::int32_t expected;
    } cases[] = {{table.size(), 1}, {table.size() + 100, 1}, {70000, 0}, {0xFFFFFFFF, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        auto m = Use();
        std::string data;
        // The bytes are written as MOF decimals with ", " only between them. The bytes 0 and 18,
        // for example, give "0, 18".
        for (std::uint8_t byte : table) data += (data.empty() ? "" : ", ") + std::to_string(byte);
        net_.WriteFile(m, "wmi/root_WMI.mof",
                       std::string(kRawTablesClass) +
                           "instance of MSSmbios_RawSMBiosTables\n{\n    InstanceName = \"t\";\n"
                           "    Size = " +
                           std::to_string(c.size) + ";\n    SMBiosData = {" + data + "};\n};\n");
        EXPECT_EQ(IsSupportedDesktopMachine(), c.expected);
        EXPECT_EQ(IsPhenixBIOS(), c.expected);
    }
}

// Builds registry import text for one FADT revision key. With no bytes, the key has no value at
// all, which is what the "next candidate" case needs.
std::string FadtKey(const std::string& rev, const std::vector<int>& bytes) {
    std::string text = "[HKEY_LOCAL_MACHINE\\HARDWARE\\ACPI\\FADT\\KALVOR\\DERVIN\\" + rev + "]\n";
    if (bytes.empty()) return text + "\n";
    text += "\"00000000\"=hex:";
    // Three characters and the terminator fit ",xx", so each byte must be in 0..255 to print
    // whole. The bytes {1, 0xab}, for example, become "01,ab".
    char item[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(item, sizeof item, i ? ",%02x" : "%02x", bytes[i]);
        text += item;
    }
    return text + "\n\n";
}

TEST_F(ChecksTest, MachineTypeFromTheFadt) {
    // Byte 109 is set only when the table is long enough to hold it. A length of 109 leaves that
    // byte outside the value.
    auto fadt = [](std::size_t length, int bootArch) {
        std::vector<int> t(length, 0);
        if (length > 109) t[109] = bootArch;
        return t;
    };
    struct Case {
        std::string keys;
        std::int32_t expected;
    } cases[] = {
        {FadtKey("00001000", fadt(116, 0)), 1},
        {FadtKey("00001000", fadt(244, 1)), 0},
        {FadtKey("00001000", fadt(109, 0)), 105},  // too short to hold byte 109
        {FadtKey("00001000", {}) + FadtKey("00002000", fadt(116, 1)), 0},  // next candidate
        {"", 100},
    };
    for (const Case& c : cases) {
        auto m = Use();
        // The empty case imports nothing, so the FADT key is absent altogether.
        if (!c.keys.empty()) net_.ImportRegistry(m, c.keys);
        EXPECT_EQ(GetMachineType(), c.expected) << c.keys;
    }
}

// ImportRegistry adds to the key already there. The second import keeps DisplayName and adds
// UninstallString, and only then does the check answer 1.
TEST_F(ChecksTest, SmsInstallerAndMemoryChange) {
    auto m = Use();
    const std::string key =
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
        "Microsoft SMS Installer]\n";
    EXPECT_EQ(IsSMSInstalled(), 0);
    net_.ImportRegistry(m, key + "\"DisplayName\"=\"SMS Installer\"\n");
    EXPECT_EQ(IsSMSInstalled(), 0);
    net_.ImportRegistry(m, key + "\"UninstallString\"=\"C:\\\\SMS\\\\uninst.exe\"\n");
    EXPECT_EQ(IsSMSInstalled(), 1);

    // After this the current machine becomes the copied sample. The journal holds exactly one
    // method call, and setting wmi.fail makes that same call answer 1.
    EXPECT_EQ(ExecuteMemoryChange(), 1);  // no such class here
    net_.CopyMachine(plat::testing::SourcePath("samples/network/NB-SALES01"), "NB-SALES01");
    auto sample = net_.UseMachine("NB-SALES01");
    EXPECT_EQ(ExecuteMemoryChange(), 0);
    EXPECT_EQ(sample->Journal("wmi.method"),
              (std::vector<std::string>{"Kalvorn_HWCheck.MemoryChange"}));
    sample->SetSetting("wmi.fail", "Kalvorn_HWCheck.MemoryChange", "yes");
    EXPECT_EQ(ExecuteMemoryChange(), 1);
}

}  // namespace
