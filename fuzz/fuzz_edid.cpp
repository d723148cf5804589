// The EDID decoder: maker, model name and serial number from a monitor's bytes, each text ended
// inside its field; and the maker's name into fields of every small width.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "fuzz/check.h"
#include "hwlib/holdings/edid.h"

using kal::fuzz::Check;
using kal::fuzz::CheckEnded;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> edid(data, data + size);
    kal::holdings::EdidTexts texts;
    std::memset(&texts, 'x', sizeof texts);
    kal::holdings::DecodeEdid(edid, texts);
    CheckEnded(texts.maker);
    CheckEnded(texts.model);
    CheckEnded(texts.serial);

    std::uint8_t id8 = size > 8 ? data[8] : 0, id9 = size > 9 ? data[9] : 0;
    for (std::size_t width = 0; width < 8; ++width) {
        std::vector<char> name(width, 'x');
        kal::holdings::GetEdidManufacturerName(id8, id9, std::span<char>(name));
        Check(width == 0 || std::memchr(name.data(), 0, width) != nullptr);
    }
    return 0;
}
