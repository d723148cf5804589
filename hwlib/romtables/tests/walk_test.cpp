// The structure walk and the entry-point search, on hand-made tables and on every real table.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "hwlib/romtables/kal_romtables.h"
#include "hwlib/romtables/mif_convert.h"
#include "hwlib/romtables/smbios_walk.h"
#include "hwlib/romtables/tests/real_tables.h"

namespace {

using kal::romtables::Bytes;
using kal::romtables::testing::Join;
using kal::romtables::testing::Table;

// One structure: type, length, handle, `body`, then the strings.
Table Structure(std::uint8_t type, Table body = {},
                std::initializer_list<const char*> strings = {}) {
    Table formatted = {type, 0, 0x34, 0x12};
    formatted.insert(formatted.end(), body.begin(), body.end());
    return kal::romtables::testing::MakeStructure(type, std::move(formatted), strings);
}

struct Walked {
    std::int32_t result;
    std::uint32_t copied;
    std::uint32_t count;
    Table out;
};

Walked Walk(const Table& table, std::uint32_t type) {
    Walked w{};
    w.out.assign(table.size(), 0xEE);
    w.result = GetTypeInf(table.data(), static_cast<std::int32_t>(table.size()), type, w.out.data(),
                          0, &w.copied, &w.count);
    w.out.resize(w.copied);
    return w;
}

TEST(StructureSize, FollowsTheSizeRule) {
    Table withStrings = Structure(9, {0, 0, 0, 0}, {"A", "BC"});  // 8 formatted bytes
    EXPECT_EQ(kal::romtables::GetSMBIOSStructureSize(withStrings, 0), 14u);
    EXPECT_EQ(kal::romtables::GetSMBIOSStructureSize(Structure(1, {1, 2}), 0), 8u);

    // Type 5 counts its formatted area alone when no NUL word follows it and a structure
    // begins there; where none does, its string set counts as for any other type.
    struct Type5 {
        Table after;  // the bytes after a formatted area of 6
        std::size_t size;
    } type5s[] = {{{1, 4, 0, 0, 0, 0}, 6},
                  {{0, 0}, 8},
                  {{}, 6},
                  {{' ', 0, 0, 1, 4, 0, 0}, 9},
                  {{'x', 0, 0}, 9},
                  {{1, 40, 0, 0, 0, 0}, 10},
                  {{1, 3, 0, 0, 0, 0}, 10},
                  {{0, 0, 1, 4, 0, 0}, 8}};
    for (const auto& c : type5s) {
        Table t = {5, 6, 0, 0, 0xAA, 0xBB};
        t.insert(t.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(kal::romtables::GetSMBIOSStructureSize(t, 0), c.size) << t.size();
    }
    Table unended = {5, 6, 0, 0, 0xAA, 0xBB, 'x', 0};
    EXPECT_EQ(kal::romtables::GetSMBIOSStructureSize(unended, 0), 0u);

    // Cut off by the end of the data, or with a length shorter than its own header: no size.
    Table cut = Structure(1, {1, 2}, {"abc"});
    cut.pop_back();
    EXPECT_EQ(kal::romtables::GetSMBIOSStructureSize(cut, 0), 0u);
    EXPECT_EQ(kal::romtables::GetSMBIOSStructureSize(Table{1, 40, 0, 0, 0, 0}, 0), 0u);
    EXPECT_EQ(kal::romtables::GetSMBIOSStructureSize(Table{5, 0, 0, 0, 0, 0}, 0), 0u);
    EXPECT_EQ(kal::romtables::GetSMBIOSStructureSize(Table{1, 4, 0}, 0), 0u);

    // The end of the strings wherever it falls against the search's blocks, with and without
    // bytes after it: single NULs between them never end the set.
    for (std::size_t padding : {0, 20}) {
        for (std::size_t n = 0; n < 40; ++n) {
            Table t = {1, 4, 0, 0};
            for (std::size_t i = 0; i < n; ++i) t.push_back(i % 3 == 2 ? 0 : 'x');
            std::size_t expected = n > 0 && t.back() == 0 ? t.size() + 1 : t.size() + 2;
            t.insert(t.end(), {0, 0});
            t.insert(t.end(), padding, 'y');
            EXPECT_EQ(kal::romtables::GetSMBIOSStructureSize(t, 0), expected)
                << n << " " << padding;
        }
    }
}

TEST(GetTypeInf, CopiesEveryStructureOfTheType) {
    Table dimm1 = Structure(17, {1, 2, 3}, {"DIMM0"});
    Table dimm2 = Structure(17, {4, 5, 6}, {"DIMM1"});
    Table table =
        Join({Structure(0, {}, {"BIOS"}), dimm1, dimm2, Structure(19, {9}), Structure(127)});
    Walked memory = Walk(table, 17);
    EXPECT_EQ(memory.result, 0);
    EXPECT_EQ(memory.count, 2u);
    EXPECT_EQ(memory.out, Join({dimm1, dimm2}));

    Walked processors = Walk(table, 4);
    EXPECT_EQ(processors.result, 1);
    EXPECT_EQ(processors.count, 0u);
    EXPECT_EQ(processors.copied, 0u);

    // Runs apart from each other are appended in table order.
    Table split = Join({dimm1, Structure(19), dimm2, Structure(127)});
    EXPECT_EQ(Walk(split, 17).out, Join({dimm1, dimm2}));
}

TEST(GetTypeInf, PassesOverMakersAndNewerTypesUpToTheEndOfTable) {
    Table system = Structure(1, {1, 2, 3, 4}, {"KALVORN", "DERVIN"});
    Table battery = Structure(22, {1});
    // A maker's type opens the table, newer standard types lie before its end.
    Table table =
        Join({Structure(218, {1, 2}), system, Structure(41, {7}, {"Onboard"}), Structure(43),
              battery, Structure(126, {0}), Structure(127), Structure(22, {2})});
    EXPECT_EQ(Walk(table, 1).out, system);
    EXPECT_EQ(Walk(table, 22).out, battery);  // none after the end-of-table structure
    EXPECT_EQ(Walk(table, 126).count, 1u);
    for (std::uint32_t type : {41u, 43u, 127u, 218u}) {
        Walked w = Walk(table, type);
        EXPECT_EQ(w.result, 1) << type;
        EXPECT_EQ(w.count, 0u) << type;
    }
}

TEST(GetTypeInf, WalksOnAfterAMemoryControllerWithStrings) {
    // An SMBIOS 2.4 board's memory controller carries a one-blank string set; the walk must not
    // step into it and lose the table after it.
    Table controller =
        Structure(5, {3, 6, 7, 0, 0, 0, 0, 0x40, 0, 2, 0x11, 0, 0, 0, 0x40, 0x41}, {" "});
    Table dimm0 =
        Structure(17, {0x10, 0, 0xFE, 0xFF, 64, 0, 64, 0, 0, 2, 9, 0, 1, 2}, {"A0", "B0"});
    Table dimm1 =
        Structure(17, {0x10, 0, 0xFE, 0xFF, 64, 0, 64, 0, 0, 2, 9, 0, 1, 2}, {"A1", "B1"});
    Table table = Join({Structure(0, {1, 2, 0, 0xF0, 3, 0x0F}, {"Award", "6.00PG"}), controller,
                        Structure(6, {1, 0x01, 0x23, 1, 0x80, 0x02, 0x80}, {"A0"}), dimm0,
                        Structure(9, {1, 0xA5, 0x0D, 4, 3, 1, 0, 0x04, 0x01}, {"PCI1"}), dimm1,
                        Structure(127)});
    Walked memory = Walk(table, 17);
    EXPECT_EQ(memory.count, 2u);
    EXPECT_EQ(memory.out, Join({dimm0, dimm1}));
    Walked controllers = Walk(table, 5);
    EXPECT_EQ(controllers.count, 1u);
    EXPECT_EQ(controllers.out, controller);
    EXPECT_EQ(Walk(table, 9).count, 1u);
}

TEST(GetTypeInf, AppendsTheOpenRunWhenTheDataEnds) {
    Table dimm = Structure(17, {1}, {"DIMM0"});
    Walked open = Walk(Join({Structure(0), dimm, dimm}), 17);
    EXPECT_EQ(open.result, 0);
    EXPECT_EQ(open.count, 2u);
    EXPECT_EQ(open.out, Join({dimm, dimm}));

    // A structure cut off by the end is neither counted nor copied.
    Table cut = Join({Structure(0), dimm, dimm});
    cut.resize(cut.size() - 3);
    Walked partial = Walk(cut, 17);
    EXPECT_EQ(partial.count, 1u);
    EXPECT_EQ(partial.out, dimm);

    Walked empty{};
    std::uint8_t out = 0;
    EXPECT_EQ(GetTypeInf(dimm.data(), 0, 17, &out, 0, &empty.copied, &empty.count), 1);
    EXPECT_EQ(GetTypeInf(dimm.data(), -5, 17, &out, 0, &empty.copied, &empty.count), 1);
}

// Counts per type as dmidecode prints them; the copied structures walk again as themselves.
TEST(GetTypeInf, WalksEveryRealTable) {
    using namespace kal::romtables::testing;
    for (const RealTable& t : RealTables()) {
        SCOPED_TRACE(t.name);
        Table table = LoadTable(t);
        ASSERT_FALSE(table.empty());
        std::map<int, int> expected(t.counts.begin(), t.counts.end());
        for (std::uint32_t type = 0; type < 256; ++type) {
            Walked w = Walk(table, type);
            int want =
                expected.count(static_cast<int>(type)) ? expected[static_cast<int>(type)] : 0;
            ASSERT_EQ(w.count, static_cast<std::uint32_t>(want)) << "type " << type;
            EXPECT_EQ(w.result, want ? 0 : 1) << "type " << type;
            Walked again = Walk(w.out, type);
            EXPECT_EQ(again.count, w.count) << "type " << type;
            EXPECT_EQ(again.out, w.out) << "type " << type;
        }
    }
}

// Every cut of the real tables and every byte of them spoilt: the walk and the conversion of
// each type stay inside their buffers (AddressSanitizer watches the exact-size copies).
TEST(GetTypeInf, StaysInsideTruncatedAndSpoiltTables) {
    using namespace kal::romtables::testing;
    const std::uint32_t types[] = {0, 1, 3, 4, 7, 8, 9, 17, 22, 126};
    auto exercise = [&](const Table& table) {
        for (std::uint32_t type : types) {
            Walked w = Walk(table, type);
            ASSERT_LE(w.copied, table.size());
            std::size_t size = kal::romtables::MIFRecordSize(type);
            if (size == 0 || w.count == 0) continue;
            std::vector<std::uint8_t> records(size * w.count);
            std::uint32_t made = 0;
            for (std::int32_t kind : {1, 2}) {
                ASSERT_EQ(ConvertSMBIOStoMIFSized(type, w.out.data(), w.copied, w.count,
                                                  records.data(), kind, &made),
                          0);
                ASSERT_LE(made, w.count);
            }
        }
    };
    for (const RealTable& t : RealTables()) {
        SCOPED_TRACE(t.name);
        Table full = LoadTable(t);
        for (std::size_t length = 1; length < full.size(); length += 11)
            exercise(Table(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length)));
        for (std::size_t at = 0; at < full.size(); at += 13) {
            Table spoilt = full;
            spoilt[at] ^= 0xFF;
            exercise(spoilt);
        }
    }
}

// A 64 KB image with entry points written at chosen offsets.
std::vector<std::uint8_t> Image(std::initializer_list<std::pair<std::size_t, bool>> entries) {
    std::vector<std::uint8_t> image(0x10000, 0);
    for (auto [at, valid] : entries) {
        std::uint8_t* e = image.data() + at;
        std::memcpy(e, "_SM_", 4);
        e[5] = 0x1F;
        e[0x16] = 0x88;  // table length 0x0188
        e[0x17] = 0x01;
        e[0x18] = static_cast<std::uint8_t>(at);  // table address 0x000F10xx
        e[0x19] = 0x10;
        e[0x1A] = 0x0F;
        unsigned sum = 0;
        for (int i = 0; i < 0x1F; ++i) sum += e[i];
        e[0x10] = static_cast<std::uint8_t>(256 - sum % 256 + (valid ? 0 : 1));
    }
    return image;
}

TEST(SearchSMBIOS, TakesTheFirstValidEntryPoint) {
    std::uint32_t address = 0;
    std::uint16_t length = 0;
    auto image = Image({{0x20, false}, {0x40, true}, {0x80, true}});
    ASSERT_EQ(SearchSMBIOS(image.data(), &address, &length), 0);
    EXPECT_EQ(address, 0x000F1040u);
    EXPECT_EQ(length, 0x0188);

    address = 7;
    EXPECT_EQ(SearchSMBIOS(Image({{0x20, false}, {0x1008, true}}).data(), &address, &length), 1);
    EXPECT_EQ(address, 7u);

    // An entry point whose length byte reaches past the image cannot be checked.
    auto atEnd = Image({});
    std::memcpy(atEnd.data() + 0xFFE0, "_SM_", 4);
    atEnd[0xFFE5] = 0xFF;
    EXPECT_EQ(SearchSMBIOS(atEnd.data(), &address, &length), 1);

    // dmidecode's own dump opens with a real entry point.
    std::vector<std::uint8_t> dump(0x10000, 0);
    std::ifstream in(plat::testing::TestDataPath("smbios/entry.bin"), std::ios::binary);
    in.read(reinterpret_cast<char*>(dump.data()), 31);
    ASSERT_EQ(SearchSMBIOS(dump.data(), &address, &length), 0);
    EXPECT_EQ(length, 2736);
}

}  // namespace
