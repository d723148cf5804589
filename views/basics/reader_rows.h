// The row tables of the group readers: per attribute, in label order, the property that fills
// its slot and how the value is shown. One reader engine walks these rows.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "views/basics/value_decoders.h"

namespace kal::basics {

enum class ShowAs : std::uint8_t {
    kAsRead,   // the property's value as WMI gives it
    kDecoded,  // the group's decoder with the row's attribute number
    kNoValue,  // NoValueText, nothing read
};

struct ReaderRow {
    std::int16_t attribute;     // 1-based row in the group's label table
    std::string_view property;  // empty for a row that reads nothing
    ShowAs shownAs;
};

// Group 1: the label says "Manufacturer", the property is Manufacture.
inline constexpr ReaderRow kComponentIdRows[] = {
    {1, "Manufacture", ShowAs::kAsRead},  {2, "Product", ShowAs::kAsRead},
    {3, "Version", ShowAs::kAsRead},      {4, "SerialNumber", ShowAs::kAsRead},
    {5, "Installation", ShowAs::kAsRead}, {6, "Verify", ShowAs::kAsRead},
    {7, "UUID", ShowAs::kAsRead},
};

// The decoder a group's decoded rows use, or null for a group without coded attributes.
constexpr const ValueDecoder* DecoderOf(int group) {
    for (const ValueDecoder* decoder : kValueDecoders)
        if (decoder->group == group) return decoder;
    return nullptr;
}

}  // namespace kal::basics
