/*
 * Tests the value decoders against two sets of name tables, each built once: one from fake
 * resources, and one from a fake whose resources are missing, which leaves the built-in English
 * names. Table-driven cases decode codes at the edges and holes of each table and check both the
 * name and the failure kind. Further tests check the named decode entry points, decoding against
 * tables never built, and that the two slot-choice maps give each table slot to exactly one 16-bit
 * code.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "views/basics/tests/fake_resources.h"
#include "views/basics/value_decoders.h"

namespace kal::basics {
namespace {

using testing::FakeResources;

// Chooses which of the two prebuilt table sets a case decodes against.
enum class Source { kResources, kEnglish };
constexpr auto kFails = DecodeFailure::kSubscriptOutOfRange;
constexpr auto kOk = DecodeFailure::kNone;

// Each static is built on first use and then shared by every case. Tables from the fake resources
// yield texts such as "#1406", while the missing fake leaves the English names.
const NameTables& Tables(Source source) {
    static const NameTables fromResources = [] {
        FakeResources resources;
        ValueNames names;
        // Only the tables are kept. The rest of ValueNames plays no part in decoding.
        LoadValueNameTables(names, resources.Opener());
        return names.tables;
    }();
    static const NameTables fromEnglish = [] {
        auto resources = FakeResources::Missing();
        ValueNames names;
        LoadValueNameTables(names, resources.Opener());
        return names.tables;
    }();
    return source == Source::kResources ? fromResources : fromEnglish;
}

// One decode and its expected result. A null name expects an unset value, which is not the same as
// an empty text.
struct DecodeCase {
    const ValueDecoder* decoder;
    std::int16_t attribute;
    std::int16_t code;
    Source source;
    const char* name;  // nullptr: no name
    DecodeFailure failure;
};

constexpr auto R = Source::kResources;
constexpr auto E = Source::kEnglish;

// Resource and English tables can differ in length. For instance, BIOS code 2 is an unset slot in
// the resource table (kOk, no name) but lies past the end of the English table (kFails), and code
// 3 fails in both.
const DecodeCase kCases[] = {
    // Processor family: the ends of the ranges, the two late codes, and the holes.
    {&kDecodeProcessor, 3, 1, E, "Other", kOk},
    {&kDecodeProcessor, 3, 19, E, "M2 Family", kOk},
    {&kDecodeProcessor, 3, 24, E, "AMD Duron(TM) Processor Family", kOk},
    {&kDecodeProcessor, 3, 30, E, "AMD29000 Family", kOk},
    {&kDecodeProcessor, 3, 30, R, "#1406", kOk},
    {&kDecodeProcessor, 3, 31, E, "K6-2+", kOk},
    {&kDecodeProcessor, 3, 112, E, "Hobbit Family", kOk},
    {&kDecodeProcessor, 3, 131, E, "AMD Athlon(TM) 64 Processor Family", kOk},
    {&kDecodeProcessor, 3, 131, R, "#1478", kOk},
    {&kDecodeProcessor, 3, 180, E, "AS400 Family", kOk},
    {&kDecodeProcessor, 3, 185, E, "Pentium(R) M Processor", kOk},
    {&kDecodeProcessor, 3, 200, E, "IBM390 Family", kOk},
    {&kDecodeProcessor, 3, 350, E, "DSP", kOk},
    {&kDecodeProcessor, 3, 500, E, "Video Processo", kOk},
    {&kDecodeProcessor, 3, 0, E, nullptr, kOk},
    {&kDecodeProcessor, 3, 20, E, nullptr, kOk},
    {&kDecodeProcessor, 3, 129, E, nullptr, kOk},
    {&kDecodeProcessor, 3, 501, E, nullptr, kOk},
    {&kDecodeProcessor, 3, -32768, E, nullptr, kOk},
    {&kDecodeProcessor, 4, 3, E, nullptr, kOk},
    {&kDecodeProcessor, 2, 6, E, "Video Processor", kOk},
    {&kDecodeProcessor, 2, 7, R, nullptr, kOk},
    {&kDecodeProcessor, 2, 7, E, nullptr, kFails},
    {&kDecodeProcessor, 13, 6, E, "Idle", kOk},
    {&kDecodeProcessor, 7, 17, E, "Socket 940", kOk},
    // Primary BIOS, indexed by the code itself; the attribute is not looked at.
    {&kDecodeBios, 0, 0, E, "False", kOk},
    {&kDecodeBios, 0, 1, E, "True", kOk},
    {&kDecodeBios, 11, 1, R, "#1152", kOk},
    {&kDecodeBios, 0, -1, E, nullptr, kFails},
    {&kDecodeBios, 0, 2, R, nullptr, kOk},
    {&kDecodeBios, 0, 2, E, nullptr, kFails},
    {&kDecodeBios, 0, 3, R, nullptr, kFails},
    // Disks.
    {&kDecodeDisks, 1, 1, E, "Other", kOk},
    {&kDecodeDisks, 1, 13, E, "Digital Versatile Disk (DVD) RAM Drive", kOk},
    {&kDecodeDisks, 1, 14, R, nullptr, kOk},
    {&kDecodeDisks, 1, 14, E, nullptr, kFails},
    {&kDecodeDisks, 1, 0, E, nullptr, kFails},
    {&kDecodeDisks, 1, -32768, R, nullptr, DecodeFailure::kOverflow},
    {&kDecodeDisks, 1, 32767, R, nullptr, kFails},
    {&kDecodeDisks, 2, 4, E, nullptr, kOk},
    {&kDecodeDisks, 8, 0, E, nullptr, kOk},
    {&kDecodeDisks, 3, 15, E, "Enhanced ATA/IDE", kOk},
    {&kDecodeDisks, 3, 16, R, "#1336", kOk},
    {&kDecodeDisks, 3, 16, E, nullptr, kFails},
    {&kDecodeDisks, 5, 0, E, "False", kOk},
    {&kDecodeDisks, 6, 0, R, "#1351", kOk},
    {&kDecodeDisks, 7, 1, R, "#1352", kOk},
    {&kDecodeDisks, 6, 2, R, nullptr, kOk},
    {&kDecodeDisks, 6, -1, R, nullptr, kFails},
    // Physical container.
    {&kDecodeContainer, 1, 23, E, "Rack Mount Chassis", kOk},
    {&kDecodeContainer, 1, 23, R, "#1223", kOk},
    {&kDecodeContainer, 1, 24, R, nullptr, kOk},
    {&kDecodeContainer, 1, 25, R, nullptr, kOk},
    {&kDecodeContainer, 1, 24, E, nullptr, kFails},
    {&kDecodeContainer, 1, 26, R, nullptr, kFails},
    {&kDecodeContainer, 3, 1, E, "True", kOk},
    {&kDecodeContainer, 4, 3, E, "OK", kOk},
    {&kDecodeContainer, 5, 6, E, "Non-Recoverable", kOk},
    {&kDecodeContainer, 6, 1, R, "#1281", kOk},
    {&kDecodeContainer, 12, 5, E, "Container security breached", kOk},
    {&kDecodeContainer, 7, 1, E, nullptr, kOk},
    // Memory device.
    {&kDecodeMemoryDevice, 6, 14, E, "SRIMM", kOk},
    {&kDecodeMemoryDevice, 9, 18, E, "DDR", kOk},
    {&kDecodeMemoryDevice, 10, 12, E, "Non-volatile", kOk},
    {&kDecodeMemoryDevice, 10, 13, R, nullptr, kOk},
    {&kDecodeMemoryDevice, 10, 13, E, nullptr, kFails},
    {&kDecodeMemoryDevice, 10, 19, R, nullptr, kOk},
    {&kDecodeMemoryDevice, 10, 20, R, nullptr, kFails},
    {&kDecodeMemoryDevice, 5, 1, E, nullptr, kOk},
    // Physical memory array: location codes 1 to 10 and A0h to A4h.
    {&kDecodeMemoryArray, 2, 1, E, "Other", kOk},
    {&kDecodeMemoryArray, 2, 9, E, "Proprietary add-on card", kOk},
    {&kDecodeMemoryArray, 2, 10, E, "NuBus", kOk},
    {&kDecodeMemoryArray, 2, 10, R, "#1610", kOk},
    {&kDecodeMemoryArray, 2, 160, E, "PC-98/C20 add-on card", kOk},
    {&kDecodeMemoryArray, 2, 164, E, "PC-98/Card slot add-on card", kOk},
    {&kDecodeMemoryArray, 2, 164, R, "#1615", kOk},
    {&kDecodeMemoryArray, 2, 0, E, nullptr, kOk},
    {&kDecodeMemoryArray, 2, 11, E, nullptr, kOk},
    {&kDecodeMemoryArray, 2, 12, E, nullptr, kOk},
    {&kDecodeMemoryArray, 2, 16, E, nullptr, kOk},
    {&kDecodeMemoryArray, 2, 159, E, nullptr, kOk},
    {&kDecodeMemoryArray, 2, 165, E, nullptr, kOk},
    {&kDecodeMemoryArray, 3, 7, E, "Cache Memory", kOk},
    {&kDecodeMemoryArray, 3, 8, R, nullptr, kOk},
    {&kDecodeMemoryArray, 3, 8, E, nullptr, kFails},
    {&kDecodeMemoryArray, 7, 7, E, "CRC", kOk},
    {&kDecodeMemoryArray, 1, 2, E, nullptr, kOk},
};

// Every case runs through the generic Decode. Any difference in the failure kind or the value is
// reported with the decoder, attribute, code and table source.
TEST(ValueDecoders, CodesAtTheEdgesOfTheirTables) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(::testing::Message()
                     << c.decoder->name << " attribute " << c.attribute << " code " << c.code
                     << (c.source == R ? " (resources)" : " (English)"));
        const Decoded decoded = Decode(*c.decoder, Tables(c.source), c.attribute, c.code);
        EXPECT_EQ(decoded.failure, c.failure);
        // Comparing as Slot distinguishes no name (nullopt) from a name that is an empty string.
        EXPECT_EQ(decoded.value, c.name ? Slot(c.name) : Slot());
    }
}

// Each named entry point must give the same names as its decoder on the English tables. The BIOS
// entry takes only the code, since that decoder ignores the attribute.
TEST(ValueDecoders, NamedEntryPointsAreTheirDecoders) {
    const NameTables& tables = Tables(E);
    EXPECT_EQ(DecodeDisksValue(tables, 1, 3).value, Slot("Hard Disk"));
    EXPECT_EQ(DecodeContainerValue(tables, 1, 10).value, Slot("Notebook"));
    EXPECT_EQ(DecodeProcessorValue(tables, 3, 11).value, Slot("Pentium(R) Brand"));
    EXPECT_EQ(DecodeBiosValue(tables, 1).value, Slot("True"));
    EXPECT_EQ(DecodeMemoryDeviceValue(tables, 9, 15).value, Slot("SDRAM"));
    EXPECT_EQ(DecodeMemoryArrayValue(tables, 7, 5).value, Slot("Single Bit ECC"));
}

// Default NameTables have no slots, so any code that chooses a slot fails as out of range. Family
// code 20 chooses no slot, reads no table, and so succeeds.
TEST(ValueDecoders, TablesNeverBuiltFailEveryLookup) {
    const NameTables empty;
    EXPECT_EQ(DecodeBiosValue(empty, 0).failure, kFails);
    EXPECT_EQ(DecodeProcessorValue(empty, 3, 2).failure, kFails);
    EXPECT_EQ(DecodeProcessorValue(empty, 3, 20).failure, kOk);  // no name asks no table
}

// Every code from -32768 to 32767: the family map gives each of the table's 98 slots to exactly
// one code, and the location map each of its 15 named slots.
TEST(ValueDecoders, MapsCoverTheirTablesOnce) {
    // Each rule is paired with the number of slots its map must fill.
    const struct {
        IndexRule rule;
        std::size_t slots;
    } maps[] = {{IndexRule::kFamilyMap, 98}, {IndexRule::kLocationMap, 15}};
    for (const auto& map : maps) {
        std::map<int, int> codeOfSlot;
        // An int loop counter, because an int16 counter could never pass 32767 and the loop would
        // not end.
        for (int code = -32768; code <= 32767; ++code) {
            const SlotChoice choice = ChooseSlot(map.rule, static_cast<std::int16_t>(code));
            // No code may overflow under these two rules.
            ASSERT_NE(choice.kind, SlotChoice::Kind::kOverflow);
            if (choice.kind == SlotChoice::Kind::kNoName) continue;
            // emplace returns false when the slot already has a code, which marks a slot named
            // twice.
            EXPECT_TRUE(codeOfSlot.emplace(choice.slot, code).second)
                << "slot " << choice.slot << " named twice, by code " << code;
        }
        ASSERT_EQ(codeOfSlot.size(), map.slots);
        // With distinct keys, a count equal to slots, a smallest key of 0 and a largest of slots -
        // 1, every slot from 0 to slots - 1 is named. For the family map that is 0 through 97.
        EXPECT_EQ(codeOfSlot.begin()->first, 0);
        EXPECT_EQ(codeOfSlot.rbegin()->first, static_cast<int>(map.slots) - 1);
    }
}

}  // namespace
}  // namespace kal::basics
