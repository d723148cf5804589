// Machine type and support number as KALAssist exports them, over notebook and desktop
// machines with ACPI tables in their registry.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "hwlib/assist/kal_assist.h"
#include "hwlib/assist/machine_type.h"
#include "platform/testing/scratch.h"

namespace {

using plat::testing::ScratchNetwork;

// Formats bytes as the text of a regedit hex: value, two lower-case digits per byte, separated by
// commas with none in front: {0x46, 0x0a} gives "46,0a". The four-byte buffer holds a comma, both
// digits and the terminator.
std::string Hex(const std::vector<unsigned char>& bytes) {
    std::string out;
    char item[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(item, sizeof item, i ? ",%02x" : "%02x", bytes[i]);
        out += item;
    }
    return out;
}

// A table with the standard header's signature, length and OEM ID, zero elsewhere.
std::vector<unsigned char> Table(const char* signature, std::size_t length, const char* oemId) {
    // Offsets the length does not reach are skipped, so a 15-byte table keeps only five OEM ID
    // bytes, at offsets 10 to 14, and its sixth is missing.
    std::vector<unsigned char> t(length, 0);
    for (std::size_t i = 0; i < 4 && i < length; ++i)
        t[i] = static_cast<unsigned char>(signature[i]);
    for (std::size_t i = 0; i < 6 && 10 + i < length; ++i)
        t[10 + i] = static_cast<unsigned char>(oemId[i]);
    // Only offset 4 of the header's length field is written, and only when the table reaches
    // offset 8.
    if (length >= 8) t[4] = static_cast<unsigned char>(length);
    return t;
}

// A table of 109 bytes or fewer has no byte at offset 109, so its boot flags stay unset; the case
// expecting 105 depends on this.
std::vector<unsigned char> Fadt(std::size_t length, unsigned char bootArch) {
    auto t = Table("FACP", length, "TESTOE");
    if (length > 109) t[109] = bootArch;
    return t;
}

// Produces regedit text for HKEY_LOCAL_MACHINE\HARDWARE\ACPI\<table>\<oem>\<id>\<rev>, the three
// levels the searches walk. With bytes it adds a value "00000000" that holds them; without bytes
// only the key is created. The trailing blank line keeps concatenated keys apart.
std::string TableKey(const char* table, const std::string& oem, const std::string& id,
                     const std::string& rev,
                     const std::optional<std::vector<unsigned char>>& bytes) {
    std::string text = "[HKEY_LOCAL_MACHINE\\HARDWARE\\ACPI\\" + std::string(table) + "\\" + oem +
                       "\\" + id + "\\" + rev + "]\n";
    if (bytes) text += "\"00000000\"=hex:" + Hex(*bytes) + "\n";
    return text + "\n";
}

// Each case gets a fresh machine, so registry and device settings never carry over from one case
// to the next.
class MachineTypeTest : public ::testing::Test {
  protected:
    // Names run PC1, PC2 and so on from count_, so every call adds a new machine. Marking device
    // BEXOD present is what makes IsNotebook report 1. UseMachine points the argument-less queries
    // at this machine.
    plat::MachinePtr Use(bool notebook) {
        auto m = net_.AddMachine("PC" + std::to_string(++count_));
        if (notebook) m->SetSetting("devices", "BEXOD", "present");
        net_.UseMachine(m->Name());
        return m;
    }
    void Import(const plat::MachinePtr& m, const std::string& text) {
        net_.ImportRegistry(m, text);
    }
    ScratchNetwork net_;
    int count_ = 0;
};

TEST_F(MachineTypeTest, SupportNumberOverNotebookAndDesktopTables) {
    // Going by the cases, 0x03 and 0x02 differ only in bit 0, and that bit decides machine type 0
    // against 1; 0x00 also gives 1.
    constexpr unsigned char kLegacy = 0x03, kLegacyFree = 0x02;
    // The expected support numbers follow a pattern. Notebooks get 30 for type 0 and 40 for type
    // 1. Type-0 desktops get 10 only for the exact OEM ID KALZEL and 11 otherwise: lower case,
    // KALVOR or no DSDT. A type-1 KALZEL desktop gets 20. Machine types 100 and 105 give 0.
    struct Case {
        const char* name;
        bool notebook;
        std::optional<std::vector<unsigned char>> fadt;  // none: no ACPI at all
        const char* dsdtOem;                             // null: no DSDT
        std::int32_t machineType;
        std::int32_t support;
    } cases[] = {
        {"notebook with legacy devices", true, Fadt(244, kLegacy), "KALVOR", 0, 30},
        {"legacy-free notebook, ACPI 2.0 FADT", true, Fadt(244, kLegacyFree), "KALVOR", 1, 40},
        {"legacy-free notebook, ACPI 1.0 FADT", true, Fadt(116, 0x00), "KALVOR", 1, 40},
        {"notebook, FADT of ACPI 3.0", true, Fadt(256, kLegacy), "KALVOR", 0, 30},
        {"notebook without ACPI", true, std::nullopt, nullptr, 100, 0},
        {"notebook, FADT too short for the boot flags", true, Fadt(109, 0), "KALVOR", 105, 0},
        {"desktop with legacy devices, KALZEL", false, Fadt(244, kLegacy), "KALZEL", 0, 10},
        {"desktop with legacy devices, kalzel", false, Fadt(244, kLegacy), "kalzel", 0, 11},
        {"desktop with legacy devices, KALVOR", false, Fadt(244, kLegacy), "KALVOR", 0, 11},
        {"desktop with legacy devices, no DSDT", false, Fadt(244, kLegacy), nullptr, 0, 11},
        {"legacy-free desktop, KALZEL", false, Fadt(244, kLegacyFree), "KALZEL", 1, 20},
        {"desktop without ACPI", false, std::nullopt, nullptr, 100, 0},
    };
    for (const auto& c : cases) {
        auto m = Use(c.notebook);
        std::string reg;
        if (c.fadt) reg += TableKey("FADT", "TESTOE", "TESTTBL", "00001000", c.fadt);
        if (c.dsdtOem)
            reg += TableKey("DSDT", "TESTOE", "TESTTBL", "00001000", Table("DSDT", 75, c.dsdtOem));
        // Cases without ACPI import nothing, so HARDWARE\ACPI is absent and the machine type comes
        // out as 100.
        if (!reg.empty()) Import(m, reg);
        EXPECT_EQ(IsNotebook(), c.notebook ? 1 : 0) << c.name;
        EXPECT_EQ(GetMachineType(), c.machineType) << c.name;
        EXPECT_EQ(GetSupportNO(), c.support) << c.name;
    }
}

// Uses prepared sample machines. oemClass follows ClassifyACPIOEMID's 0, 1 or 2, and edition
// follows GetMachineTypeFromReg's 30, 10 or 50. Each row must agree with those mappings and with
// the support pattern above: a legacy-free notebook gives 40, a KALZEL legacy desktop 10, and an
// other-class legacy desktop 11.
TEST_F(MachineTypeTest, TheSampleMachinesTablesGiveTheirSupportNumbers) {
    struct Case {
        const char* machine;
        std::int32_t notebook, machineType, oemClass, support, edition;
    } cases[] = {
        {"NB-SALES01", 1, 1, 0, 40, 30},
        {"DT-LAB02", 0, 0, 1, 10, 10},
        {"ADMIN-CON", 0, 0, 2, 11, 30},
    };
    for (const auto& c : cases) {
        net_.CopyMachine(plat::testing::SourcePath(std::string("samples/network/") + c.machine),
                         c.machine);
        net_.UseMachine(c.machine);
        EXPECT_EQ(IsNotebook(), c.notebook) << c.machine;
        EXPECT_EQ(GetMachineType(), c.machineType) << c.machine;
        EXPECT_EQ(GetACPIOEMID(), c.oemClass) << c.machine;
        EXPECT_EQ(GetSupportNO(), c.support) << c.machine;
        EXPECT_EQ(GetMachineTypeFromReg(), c.edition) << c.machine;
    }
}

// Only "present" makes a notebook; an absent device and a device whose opening is denied both
// leave IsNotebook at 0.
TEST_F(MachineTypeTest, NotebookOnlyWhenTheFirmwareDeviceOpens) {
    for (const char* state : {"absent", "denied"}) {
        auto m = Use(false);
        m->SetSetting("devices", "BEXOD", state);
        EXPECT_EQ(IsNotebook(), 0) << state;
    }
}

// The codes by level are: 101 when the table key has no sub-key, 102 when the level-1 key cannot
// be read, 103 when a level-1 or level-2 key has no sub-key, 104 when a level-2 or level-3 key
// cannot be read, and 105 when the level-3 key holds no table value.
TEST_F(MachineTypeTest, FadtSearchFailuresHaveTheirCodes) {
    const std::string fadt = "HKEY_LOCAL_MACHINE\\HARDWARE\\ACPI\\FADT";
    struct Case {
        const char* name;
        std::string reg;
        const char* denyRead;  // key path refused for reading, or null
        std::int32_t code;
    } cases[] = {
        {"table key without sub-keys", "[" + fadt + "]\n", nullptr, 101},
        {"level-1 key refused", TableKey("FADT", "OEM", "TBL", "1", Fadt(244, 3)),
         "HKLM\\HARDWARE\\ACPI\\FADT\\OEM", 102},
        {"level-1 key without sub-keys", "[" + fadt + "\\OEM]\n", nullptr, 103},
        {"level-2 key without sub-keys", "[" + fadt + "\\OEM\\TBL]\n", nullptr, 103},
        {"level-2 key refused", TableKey("FADT", "OEM", "TBL", "1", Fadt(244, 3)),
         "HKLM\\HARDWARE\\ACPI\\FADT\\OEM\\TBL", 104},
        {"level-3 key refused", TableKey("FADT", "OEM", "TBL", "1", Fadt(244, 3)),
         "HKLM\\HARDWARE\\ACPI\\FADT\\OEM\\TBL\\1", 104},
        {"no table value", TableKey("FADT", "OEM", "TBL", "1", std::nullopt), nullptr, 105},
        // Only the first sub-key of each level counts, even when a later one holds a table.
        {"first sub-key without table",
         TableKey("FADT", "AAA", "TBL", "1", std::nullopt) +
             TableKey("FADT", "BBB", "TBL", "1", Fadt(244, 2)),
         nullptr, 105},
        {"first of two tables decides",
         TableKey("FADT", "AAA", "TBL", "1", Fadt(244, 3)) +
             TableKey("FADT", "BBB", "TBL", "1", Fadt(244, 2)),
         nullptr, 0},
    };
    for (const auto& c : cases) {
        auto m = Use(false);
        Import(m, c.reg);
        // The refusal is set after Import, so the keys exist but cannot be opened for reading.
        if (c.denyRead) m->SetSetting("registry.deny", c.denyRead, "read");
        EXPECT_EQ(GetMachineType(), c.code) << c.name;
    }
}

// Unlike the FADT search, a level-3 key without a table makes the search try its next level-3
// sibling, which is how A\T\R2 is found. When no sibling exists it ends with 103 and does not move
// on to B.
TEST_F(MachineTypeTest, DsdtSearchTriesEightCandidatesALevel) {
    auto dsdt = [](const std::string& oem, const std::string& id, const std::string& rev,
                   const char* oemId) {
        return TableKey("DSDT", oem, id, rev,
                        oemId ? std::optional(Table("DSDT", 75, oemId)) : std::nullopt);
    };
    // This gives 8 × 8 × 8 = 512 level-3 keys, eight at every level. A search that stops after
    // eight candidates a level therefore ends with 106 before any enumeration runs out.
    std::string full;  // eight candidates at every level, none with a table
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            for (int k = 0; k < 8; ++k)
                full += dsdt("O" + std::to_string(i), "T" + std::to_string(j),
                             "R" + std::to_string(k), nullptr);
    // The 15-byte table ends inside the OEM ID field, which spans offsets 10 to 15, so the ID
    // cannot be read whole and the result is 105.
    struct Case {
        const char* name;
        std::string reg;
        std::int32_t code;
    } cases[] = {
        {"one DSDT", dsdt("KALZEL", "KZ", "00000001", "KALZEL"), 1},
        {"first level-3 key without table, no sibling",
         dsdt("A", "T", "R1", nullptr) + dsdt("B", "T", "R1", "KALZEL"), 103},
        {"first level-3 key without table, sibling with",
         dsdt("A", "T", "R1", nullptr) + dsdt("A", "T", "R2", "KALVOR"), 0},
        {"table shorter than its header's OEM ID",
         TableKey("DSDT", "A", "T", "R", Table("DSDT", 15, "KALZEL")), 105},
        {"no DSDT key", "[HKEY_LOCAL_MACHINE\\HARDWARE\\ACPI]\n", 100},
        {"DSDT key without sub-keys", "[HKEY_LOCAL_MACHINE\\HARDWARE\\ACPI\\DSDT]\n", 101},
        // Trying a ninth candidate anywhere would end with 103.
        {"eight candidates at every level without a table", full, 106},
    };
    for (const auto& c : cases) {
        auto m = Use(false);
        Import(m, c.reg);
        EXPECT_EQ(GetACPIOEMID(), c.code) << c.name;
    }
}

// All six bytes count, with no case folding and no trimming. One lower-case letter, a trailing
// space or a zero sixth byte each give 2 instead of 0 or 1. The seventh byte only terminates the
// text printed on failure.
TEST(ClassifyACPIOEMID, ComparesTheSixBytesExactly) {
    struct Case {
        const char bytes[7];
        std::int32_t result;
    } cases[] = {{"KALVOR", 0},
                 {"KALZEL", 1},
                 {"KALZEl", 2},
                 {"KALVO ", 2},
                 {{'K', 'A', 'L', 'Z', 'E', 0}, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(kal::assist::ClassifyACPIOEMID(c.bytes), c.result) << c.bytes;
}

// The value is read straight from the product key, not from a version sub-key. Only the exact
// texts "KAL", "ZEL" and "QD" count, so a trailing space, lower case, an added backslash (regedit
// escapes it as \\) or a missing value all give 0.
TEST_F(MachineTypeTest, EditionFromTheProductKey) {
    struct Case {
        const char* value;  // regedit text of the value, null for none
        std::int32_t result;
    } cases[] = {
        {"\"KAL\"", 30},
        {"\"ZEL\"", 10},
        {"\"QD\"", 50},
        {"\"KAL \"", 0},
        {"\"kal\"", 0},
        {nullptr, 0},
        {"\"QD\\\\\"", 0},
        {"hex:51,44,00", 50},  // the registry type plays no part
        // "KAL" and its terminator padded to 16 bytes fit the buffer; 17 bytes do not.
        {"hex:4b,41,4c,00,00,00,00,00,00,00,00,00,00,00,00,00", 30},
        {"hex:4b,41,4c,00,00,00,00,00,00,00,00,00,00,00,00,00,00", 0},
    };
    for (const auto& c : cases) {
        auto m = Use(false);
        std::string reg = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kalvorn\\KALVORN Orvanel]\n";
        // A value given as hex: is stored as binary rather than as a string.
        if (c.value) reg += std::string("\"MachineType\"=") + c.value + "\n";
        Import(m, reg);
        EXPECT_EQ(GetMachineTypeFromReg(), c.result) << (c.value ? c.value : "none");
    }
}

}  // namespace
