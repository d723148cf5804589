/*
 * Turns EDID bytes into a monitor's maker, model and serial texts. The maker comes from a fixed
 * table keyed on bytes 8 and 9, with a hex fallback for unknown pairs. The model and serial come
 * from those display descriptors of the base block that carry the matching tag byte.
 */
#include "hwlib/holdings/edid.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kal::holdings {

namespace {

struct Maker {
    std::uint8_t id8, id9;
    const char* name;
};

// Both bytes must match exactly, in stored order, and the first matching row wins.
constexpr Maker kMakers[] = {
    {0x06, 0x10, "Apple Computer, Inc."},
    {0x0E, 0x11, "Compaq Computer Corporation"},
    {0x10, 0xAC, "Dell Computer Corporation"},
    {0x15, 0x3A, "Eizo Nanao Corporation"},
    {0x16, 0x09, "Envision, Inc."},
    {0x1E, 0x6D, "LG Electronics Inc."},
    {0x22, 0xF0, "Hewlett-Packard Company"},
    {0x24, 0x4D, "International Business Machines Corporation"},
    {0x26, 0xCD, "Iiyama Corporation"},
    {0x2C, 0x93, "Korea Data Systems, Inc."},
    {0x34, 0x27, "MAG Technology Co., Ltd."},
    {0x34, 0xA9, "Matsushita Electric Industrial Co., Ltd."},
    {0x34, 0xAC, "Mitsubishi Electric Corporation"},
    {0x38, 0xA3, "NEC Corporation"},
    {0x40, 0xF3, "Princeton Graphic Systems"},
    {0x41, 0x0C, "Koninklijke Philips Electronics N.V."},
    {0x4C, 0x2D, "Samsung Electronics Co., Ltd."},
    {0x4D, 0xD9, "Sony Corporation"},
    {0x51, 0xF3, "Kalvorn Corporation"},
    {0x5A, 0x63, "ViewSonic Corporation"},
    {0x4D, 0x10, "Sharp Corporation"},
    {0x52, 0x8B, "TOTOKU ELECTRIC CO.,LTD."},
    {0x25, 0xE4, "I-O DATA DEVICE,INC"},
};

constexpr std::size_t kBlockSize = 18;
// These are the offsets of the 18-byte descriptor slots that are examined; the slot at 54 is not
// read.
constexpr std::size_t kDescriptors[] = {72, 90, 108};
constexpr std::uint8_t kSerialTag = 0xFF;
constexpr std::uint8_t kNameTag = 0xFC;
// The text is the 13 bytes that follow the descriptor's 5-byte header.
constexpr std::size_t kTextOffset = 5;
constexpr std::size_t kTextBytes = 13;

// Appends a descriptor's text, which ends at a line feed or fills all 13 bytes.
template <std::size_t N>
void AppendText(char (&text)[N], const std::uint8_t* bytes) {
    // The text is appended rather than overwritten, so two descriptors with the same tag join up;
    // for example, "AB\n" and then "CD" give "ABCD". A zero byte also ends the text, and used + 1
    // < N keeps room for the terminator.
    std::size_t used = std::strlen(text);
    for (std::size_t i = 0; i < kTextBytes && bytes[i] != '\n' && bytes[i] != 0 && used + 1 < N;
         ++i)
        text[used++] = static_cast<char>(bytes[i]);
    text[used] = '\0';
}

}  // namespace

void GetEdidManufacturerName(std::uint8_t id8, std::uint8_t id9, std::span<char> name) {
    if (name.empty()) return;
    auto known = std::find_if(std::begin(kMakers), std::end(kMakers),
                              [&](const Maker& m) { return m.id8 == id8 && m.id9 == id9; });
    if (known != std::end(kMakers))
        std::snprintf(name.data(), name.size(), "%s", known->name);
    else
        std::snprintf(name.data(), name.size(), "Unknown Manufacturer ID(0x%02x%02x)", id8, id9);
}

void DecodeEdid(std::span<const std::uint8_t> edid, EdidTexts& texts) {
    std::memset(&texts, 0, sizeof texts);
    // Bytes past the end read as 0, so even an empty span gets a maker text.
    auto byte = [&](std::size_t i) -> std::uint8_t { return i < edid.size() ? edid[i] : 0; };
    GetEdidManufacturerName(byte(8), byte(9), texts.maker);
    for (std::size_t at : kDescriptors) {
        // A slot that does not fit whole ends the loop, since the later slots lie further out.
        if (at + kBlockSize > edid.size()) break;
        const std::uint8_t* block = edid.data() + at;
        // A detailed timing has a pixel clock where a display descriptor has zeros; its byte 3
        // is timing data, whatever its value.
        if (block[0] != 0 || block[1] != 0) continue;
        if (block[3] == kSerialTag)
            AppendText(texts.serial, block + kTextOffset);
        else if (block[3] == kNameTag)
            AppendText(texts.model, block + kTextOffset);
    }
}

}  // namespace kal::holdings
