// The SMBIOS walk and the MIF conversion of every structure of each real table: for each type
// the table holds, the copy of its structures and their records. Reported per KB of table.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hwlib/romtables/kal_romtables.h"
#include "hwlib/romtables/mif_convert.h"

namespace {

struct Table {
    const char* file;
    // Bytes before the SMBIOS structures, which Load drops; 0 for files that hold the table alone.
    std::size_t headerBytes;
};

const Table kTables[] = {
    {"dmi.bin", 0},
    {"dmi_v3.bin", 0},
    {"dmi_v3_short.bin", 0},
    {"dmidecode.bin", 0x20},
    {"raw-smbios-3.2-notebook.dat", 8},
};

std::vector<std::uint8_t> Load(const Table& t) {
    std::ifstream in(std::filesystem::path(KAL_SOURCE_DIR) / "testdata/smbios" / t.file,
                     std::ios::binary);
    std::vector<std::uint8_t> raw((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    // Skips headerBytes, so dmidecode.bin loses its first 0x20 bytes; the file must be at least
    // that long.
    return {raw.begin() + static_cast<std::ptrdiff_t>(t.headerBytes), raw.end()};
}

void WalkAndConvert(benchmark::State& state) {
    const Table& t = kTables[state.range(0)];
    std::vector<std::uint8_t> table = Load(t);
    // One output buffer the size of the whole table, reused for the copy of every type.
    std::vector<std::uint8_t> out(table.size());
    std::vector<std::uint8_t> records;
    std::vector<std::uint32_t> types;  // the types present
    // Outside the timed loop, probes all 256 type numbers; a return of 0 marks a type as present,
    // and records grows to the largest count times that type's MIF record size.
    for (std::uint32_t type = 0; type < 256; ++type) {
        std::uint32_t copied = 0;
        std::uint32_t count = 0;
        if (GetTypeInf(table.data(), static_cast<std::int32_t>(table.size()), type, out.data(), 0,
                       &copied, &count) == 0) {
            types.push_back(type);
            records.resize(std::max(records.size(), count * kal::romtables::MIFRecordSize(type)));
        }
    }
    for (auto _ : state) {
        for (std::uint32_t type : types) {
            std::uint32_t copied = 0;
            std::uint32_t count = 0;
            GetTypeInf(table.data(), static_cast<std::int32_t>(table.size()), type, out.data(), 0,
                       &copied, &count);
            std::uint32_t made = 0;
            // The conversion writes into the shared records buffer, which the probe loop sized for
            // the largest type.
            ConvertSMBIOStoMIFSized(type, out.data(), copied, count, records.data(), 1, &made);
            if (type == 8)  // the other port kind
                ConvertSMBIOStoMIFSized(type, out.data(), copied, count, records.data(), 2, &made);
            benchmark::DoNotOptimize(records.data());
        }
    }
    // The inverted iteration-invariant rate below turns time per iteration into time per KB: an
    // 8192-byte table counts as 8 KB.
    state.SetLabel(t.file);
    // Seconds per KB of table.
    state.counters["per_KB"] = benchmark::Counter(
        static_cast<double>(table.size()) / 1024,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// One run per table, with arguments 0 through 4 indexing kTables.
BENCHMARK(WalkAndConvert)->DenseRange(0, std::size(kTables) - 1);

}  // namespace

BENCHMARK_MAIN();
