// The decoders on codes that real firmware reports, read from SMBIOS tables of real machines
// (testdata/SOURCES.md: dmi.bin and dmi_v3.bin from jcreekmore/dmidecode, MIT;
// raw-smbios-3.2-notebook.dat from jrgerber/smbios-lib, MIT). Newer machines report codes past
// the tables' ends, which the view must treat as failed lookups, not as names.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "platform/testing/scratch.h"
#include "views/basics/tests/fake_resources.h"
#include "views/basics/value_decoders.h"

namespace kal::basics {
namespace {

using Bytes = std::vector<unsigned char>;

Bytes ReadFile(const char* relative, std::size_t skip) {
    std::ifstream in(plat::testing::TestDataPath(relative), std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < skip) return {};
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(skip), bytes.end());
}

// Byte `field` of the first structure of `type`: each structure is its formatted area (length
// in its second byte) followed by strings up to a double NUL.
std::optional<unsigned char> FirstField(const Bytes& table, int type, std::size_t field) {
    std::size_t at = 0;
    while (at + 4 <= table.size()) {
        const std::size_t length = table[at + 1];
        if (length < 4) return std::nullopt;
        if (table[at] == type) {
            if (field >= length || at + field >= table.size()) return std::nullopt;
            return table[at + field];
        }
        std::size_t end = at + length;
        while (end + 1 < table.size() && (table[end] != 0 || table[end + 1] != 0)) ++end;
        at = end + 2;
    }
    return std::nullopt;
}

struct RealCase {
    const char* file;
    std::size_t skip;  // bytes in front of the structure table
    int type;
    std::size_t field;
    const ValueDecoder* decoder;
    std::int16_t attribute;
    const char* name;  // nullptr: no name
    DecodeFailure failure;
};

constexpr auto kOk = DecodeFailure::kNone;
constexpr auto kFails = DecodeFailure::kSubscriptOutOfRange;
constexpr const char* kOld = "smbios/dmi.bin";
constexpr const char* kV3 = "smbios/dmi_v3.bin";
constexpr const char* kNotebook = "smbios/raw-smbios-3.2-notebook.dat";

const RealCase kCases[] = {
    {kOld, 0, 3, 0x05, &kDecodeContainer, 1, "Notebook", kOk},
    {kOld, 0, 3, 0x09, &kDecodeContainer, 4, "Unknown", kOk},
    {kOld, 0, 3, 0x0C, &kDecodeContainer, 12, "Unknown", kOk},
    {kOld, 0, 4, 0x05, &kDecodeProcessor, 2, "Central Processor", kOk},
    {kOld, 0, 4, 0x06, &kDecodeProcessor, 3, nullptr, kOk},  // a family too new to name
    {kOld, 0, 4, 0x19, &kDecodeProcessor, 7, nullptr, kFails},
    {kOld, 0, 16, 0x04, &kDecodeMemoryArray, 2, "System board or motherboard", kOk},
    {kOld, 0, 16, 0x05, &kDecodeMemoryArray, 3, "System memory", kOk},
    {kOld, 0, 16, 0x06, &kDecodeMemoryArray, 7, "None", kOk},
    {kOld, 0, 17, 0x0E, &kDecodeMemoryDevice, 6, "SODIMM", kOk},
    {kOld, 0, 17, 0x12, &kDecodeMemoryDevice, 9, nullptr, kFails},  // DDR3
    {kV3, 0, 3, 0x05, &kDecodeContainer, 1, "Desktop", kOk},
    {kV3, 0, 3, 0x0A, &kDecodeContainer, 5, "OK", kOk},
    {kV3, 0, 3, 0x0C, &kDecodeContainer, 12, "No Security Breach Detected", kOk},
    {kV3, 0, 4, 0x19, &kDecodeProcessor, 7, "Other", kOk},
    {kV3, 0, 17, 0x0E, &kDecodeMemoryDevice, 6, "DIMM", kOk},
    {kNotebook, 8, 3, 0x05, &kDecodeContainer, 1, "LapTop", kOk},
    {kNotebook, 8, 4, 0x06, &kDecodeProcessor, 3, nullptr, kOk},
    {kNotebook, 8, 4, 0x19, &kDecodeProcessor, 7, "None", kOk},
    {kNotebook, 8, 17, 0x12, &kDecodeMemoryDevice, 9, nullptr, kFails},  // DDR4
};

TEST(ValueDecoders, CodesOfRealFirmware) {
    auto resources = testing::FakeResources::Missing();
    ValueNames names;
    LoadValueNameTables(names, resources.Opener());
    for (const auto& c : kCases) {
        SCOPED_TRACE(::testing::Message()
                     << c.file << " type " << c.type << " field 0x" << std::hex << c.field);
        const Bytes table = ReadFile(c.file, c.skip);
        ASSERT_FALSE(table.empty());
        const auto code = FirstField(table, c.type, c.field);
        ASSERT_TRUE(code.has_value());
        // The chassis byte carries the lock flag in its top bit.
        const auto value =
            static_cast<std::int16_t>(c.type == 3 && c.field == 5 ? *code & 0x7F : *code);
        const Decoded decoded = Decode(*c.decoder, names.tables, c.attribute, value);
        EXPECT_EQ(decoded.failure, c.failure) << "code " << value;
        EXPECT_EQ(decoded.value, c.name ? Slot(c.name) : Slot()) << "code " << value;
    }
}

}  // namespace
}  // namespace kal::basics
