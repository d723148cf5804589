// The real SMBIOS tables of testdata/smbios (see testdata/SOURCES.md) and the samples' raw
// tables, with what `dmidecode --from-dump` prints for them (the raw tables given an entry point
// in front): structure counts per type and decoded fields.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/testing/scratch.h"

namespace kal::romtables::testing {

// One expected slot of a table, as three texts: its designation, its slot type and its usage.
struct Slot {
    const char* designation;
    const char* typeText;  // the MIF slot type: PCI Express and M.2 have none
    const char* usage;
};

// One test table: where its file lies, how many bytes come before its first structure, and the
// values expected from it.
struct RealTable {
    const char* name;
    const char* file;         // under testdata/ or, with "samples/", the sources
    std::size_t headerBytes;  // before the structures
    bool uuidSwapped;         // SMBIOS 2.6 and later store the first three fields little-endian
    // Pairs of (type, count). A type that is not listed is expected to have no structures.
    std::vector<std::pair<int, int>> counts;  // per type below 40 and 126
    const char* biosVendor;
    const char* manufacturer;
    const char* product;
    const char* version;  // string number 0 (dmidecode: "Not Specified") is empty
    const char* serial;
    const char* uuid;
    // One size in megabytes for each type 17 structure. Every entry below lists as many sizes as
    // its type 17 count.
    std::vector<std::uint32_t> memoryMb;
    // One slot for each type 9 structure, matching that type's count in every entry below.
    std::vector<Slot> slots;
    std::vector<const char*> serialConnectors;
};

// Builds the list on the first call, as a function-local static, and returns the same list for the
// rest of the process.
inline const std::vector<RealTable>& RealTables() {
    // An immediately invoked lambda lets the static stay const while it is built in several steps.
    static const std::vector<RealTable> tables = [] {
        // Fields in declaration order: name, file, headerBytes, uuidSwapped, counts, BIOS vendor,
        // manufacturer, product, version, serial, UUID, memory sizes, slots and serial connectors.
        // Entries with headerBytes 8 skip an 8-byte prefix before their structures.
        std::vector<RealTable> all = {
            {"dmi",
             "smbios/dmi.bin",
             0,
             true,
             {{0, 1},  {1, 1},  {2, 1},  {3, 1},  {4, 1},  {7, 4},  {8, 8},
              {9, 2},  {10, 1}, {12, 1}, {13, 1}, {15, 1}, {16, 1}, {17, 2},
              {18, 1}, {19, 1}, {20, 2}, {21, 2}, {22, 1}, {24, 1}, {126, 16}},
             "LENOVO",
             "LENOVO",
             "2347A49",
             "ThinkPad T430",
             "PBKGNED",
             "b4c3d881-5192-11cb-aa19-e6932635bc8b",
             {4096, 4096},
             {{"ExpressCard Slot", "", "Available"}, {"Media Card Slot", "", "Available"}},
             {}},
            {"dmi_v3",
             "smbios/dmi_v3.bin",
             0,
             true,
             {{0, 1},  {1, 1},  {2, 1},  {3, 1},  {4, 1},  {7, 3},  {8, 31}, {9, 5},
              {10, 3}, {11, 1}, {12, 1}, {13, 1}, {14, 2}, {15, 1}, {16, 1}, {17, 4},
              {19, 1}, {20, 2}, {25, 1}, {27, 2}, {28, 2}, {32, 1}},
             "Dell Inc.",
             "Dell Inc.",
             "Precision Tower 3620",
             "",
             "7KNZBH2",
             "4c4c4544-004b-4e10-805a-b7c04f424832",
             {8192, 8192, 0, 0},
             {{"SLOT1", "", "In Use"},
              {"SLOT2", "PCI", "Available"},
              {"SLOT3", "", "Available"},
              {"SLOT4", "", "In Use"},
              {"SLOT5", "", "In Use"}},
             {"DB-9 pin male"}},
            {"dmi_v3_short",
             "smbios/dmi_v3_short.bin",
             0,
             true,
             {{0, 1},  {1, 1},  {2, 1},  {3, 1},  {4, 2},  {7, 6},  {8, 24},  {9, 5},
              {11, 1}, {12, 1}, {13, 1}, {15, 1}, {16, 2}, {17, 8}, {19, 1},  {20, 1},
              {26, 3}, {27, 4}, {28, 3}, {29, 3}, {32, 1}, {34, 2}, {35, 13}, {36, 13}},
             "American Megatrends Inc.",
             "Supermicro",
             "Super Server",
             "0123456789",
             "0123456789",
             "00000000-0000-0000-0000-0cc47a7939ba",
             {16384, 0, 0, 0, 0, 0, 0, 0},
             {{"CPU1 SLOT1 PCI-E 3.0 X8 (IN X16)", "", "In Use"},
              {"CPU2 SLOT2 PCI-E 3.0 X4 (IN X8)", "", "Available"},
              {"CPU1 SLOT3 PCI-E 3.0 X16", "", "In Use"},
              {"CPU1 SLOT5 PCI-E 3.0 X16", "", "Available"},
              {"PCH SLOT6 PCI-E 2.0 X4 (IN X8)", "", "Available"}},
             {"DB-9 pin male"}},
            {"notebook_3_2",
             "smbios/raw-smbios-3.2-notebook.dat",
             8,
             true,
             {{0, 1},
              {1, 1},
              {2, 1},
              {3, 1},
              {4, 1},
              {7, 3},
              {16, 1},
              {17, 2},
              {18, 3},
              {19, 1},
              {20, 2},
              {24, 1}},
             "Microsoft Corporation",
             "Microsoft Corporation",
             "Surface Laptop 3",
             "124I:00044T:000M:0400000B:07",
             "023078193757",
             "4ee6523f-d56a-f3ea-8e2a-891cf96286ea",
             {8192, 8192},
             {},
             {}},
            {"NB-SALES01",
             "samples/network/NB-SALES01/wmi/smbios.bin",
             8,
             false,
             {{0, 1}, {1, 1}, {3, 1}, {4, 1}, {7, 2}, {15, 1}, {16, 1}, {17, 2}, {19, 1}, {32, 1}},
             "KALVORN",
             "KALVORN",
             "VENTRA N410",
             "PV3D0102",
             "K3N41A0217",
             "4c4c4544-0048-3610-8054-b2c04f313432",
             {256, 256},
             {},
             {}},
            {"DT-LAB02",
             "samples/network/DT-LAB02/wmi/smbios.bin",
             8,
             false,
             {{0, 1}, {1, 1}, {3, 1}, {4, 1}, {7, 2}, {16, 1}, {17, 1}, {19, 1}, {32, 1}},
             "KALVORN",
             "KALVORN",
             "DERVIN D520",
             "FMD52007",
             "D52B2C0991",
             "4c4c4544-0044-3510-8032-b7c04f44320a",
             {512},
             {},
             {}},
        };
        // dmidecode's own dump of the same table: its entry point first, the table at 0x20.
        RealTable dump = all.front();
        dump.name = "dmidecode_dump";
        dump.file = "smbios/dmidecode.bin";
        dump.headerBytes = 0x20;
        // `dump` is a copy, not a reference to front(), so the insert, which may reallocate `all`,
        // cannot leave it dangling. Putting it at index 1 places it right after "dmi", whose
        // counts and fields it shares.
        all.insert(all.begin() + 1, dump);
        return all;
    }();
    return tables;
}

using Table = std::vector<std::uint8_t>;

// Concatenates the parts in order: Join({{1}, {}, {2, 3}}) gives {1, 2, 3}, and an empty list
// gives an empty table.
inline Table Join(std::initializer_list<Table> parts) {
    Table joined;
    for (const Table& p : parts) joined.insert(joined.end(), p.begin(), p.end());
    return joined;
}

// One structure of `type` whose formatted area is `formatted` (its type and length bytes set
// here), followed by its strings.
inline Table MakeStructure(std::uint8_t type, Table formatted,
                           std::initializer_list<const char*> strings) {
    // `formatted` must already hold at least two bytes, because operator[] does not grow it. Bytes
    // 0 and 1 receive the type and the formatted length, counted before any strings.
    formatted[0] = type;
    formatted[1] = static_cast<std::uint8_t>(formatted.size());
    // Each string is copied together with its terminating NUL.
    for (const char* text : strings)
        formatted.insert(formatted.end(), text, text + std::strlen(text) + 1);
    // With no strings the set still needs two NULs, so an extra one is added before the final NUL.
    // Example: type 1 with {1, 2} becomes 6 formatted bytes followed by 0, 0, for a total of 8.
    if (strings.size() == 0) formatted.push_back(0);
    // The final NUL ends the string set. With strings "A" and "BC" after 8 formatted bytes, the
    // structure has 8 + 2 + 3 + 1 = 14 bytes.
    formatted.push_back(0);
    return formatted;
}

// The structures of a real table.
inline std::vector<std::uint8_t> LoadTable(const RealTable& t) {
    std::string file = t.file;
    // A path beginning with "samples/" is resolved under the sources; any other path is resolved
    // under testdata.
    auto path = file.rfind("samples/", 0) == 0 ? plat::testing::SourcePath(file)
                                               : plat::testing::TestDataPath(file);
    std::ifstream in(path, std::ios::binary);
    // If the file cannot be opened the stream yields no bytes, so `bytes` is left empty.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    // A file shorter than its header gives an empty table. So does a missing file, through this
    // check or through the empty slice when headerBytes is 0.
    if (bytes.size() < t.headerBytes) return {};
    return {bytes.begin() + static_cast<std::ptrdiff_t>(t.headerBytes), bytes.end()};
}

}  // namespace kal::romtables::testing
