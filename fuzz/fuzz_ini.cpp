// The machine.ini reader, and its writer on what the reader accepted.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/machine/machine.h"

// Parses the fuzz input, then requires the writer's text of whatever the reader accepted to parse
// again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    plat::IniFile ini;
    try {
        ini = plat::IniFile::Parse(std::string_view(reinterpret_cast<const char*>(data), size),
                                   "fuzz.ini");
    } catch (const plat::LoadError&) {
        // Text the reader rejects is not a failure: there is nothing to round-trip.
        return 0;
    }
    try {
        plat::IniFile::Parse(ini.Text(), "saved.ini");
    } catch (const plat::LoadError&) {
        // The writer produced text its own reader rejects, so the process aborts and the fuzzer
        // records a crash.
        std::abort();
    }
    return 0;
}
