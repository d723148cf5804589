// EDID decoding over the real monitors' EDIDs of testdata/edid/.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "hwlib/holdings/edid.h"

namespace {

namespace fs = std::filesystem;

// Reads each file in testdata/edid whole, in the order directory_iterator gives them, which is
// unspecified; nothing checks that a file is a valid EDID.
std::vector<std::vector<std::uint8_t>> Edids() {
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& entry : fs::directory_iterator(fs::path(KAL_SOURCE_DIR) / "testdata/edid")) {
        std::ifstream in(entry.path(), std::ios::binary);
        out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return out;
}

// One iteration decodes every EDID once.
void BM_DecodeEdid(benchmark::State& state) {
    auto edids = Edids();
    // One texts record is reused by every decode, so each decode overwrites the previous one's
    // output.
    kal::holdings::EdidTexts texts;
    for (auto _ : state) {
        for (const auto& edid : edids) {
            kal::holdings::DecodeEdid(edid, texts);
            benchmark::DoNotOptimize(texts);
        }
    }
    // One item per EDID decoded: with 12 files, 1000 iterations report 12000 items.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(edids.size()));
}
BENCHMARK(BM_DecodeEdid);

}  // namespace

BENCHMARK_MAIN();
