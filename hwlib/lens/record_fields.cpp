/*
 * Turns the text properties of the inventory instances into record fields: interface codes by
 * substring, drive numbers from trailing digits, CD/DVD revisions from device identifiers, and
 * decimal texts as kilobytes or clamped 32-bit numbers. Each gives a neutral value, no code, empty
 * text or 0, for text it cannot read, instead of failing.
 */
#include "hwlib/lens/record_fields.h"

#include <charconv>
#include <cstdlib>
#include <limits>

namespace kal::lens {

std::optional<std::int32_t> InterfaceCode(std::string_view text) {
    static constexpr struct {
        std::string_view name;
        std::int32_t code;
    } kCodes[] = {{"IDE", 5},     {"SCSI", 3}, {"ESDI", 4}, {"Floppy Disk Interface", 13},
                  {"PCMCIA", 14}, {"USB", 16}};
    // Table order decides: a text holding both "SCSI" and "USB" gives 3.
    for (const auto& c : kCodes)
        if (text.find(c.name) != std::string_view::npos) return c.code;
    return std::nullopt;
}

std::int32_t DriveNumber(std::string_view deviceId) {
    std::size_t start = deviceId.size();
    while (start > 0 && deviceId[start - 1] >= '0' && deviceId[start - 1] <= '9') --start;
    return DecimalLong(deviceId.substr(start));
}

std::string RevisionText(std::string_view deviceId) {
    auto at = deviceId.find("__");
    if (at == std::string_view::npos) return {};
    std::string_view rest = deviceId.substr(at + 2);
    auto begin = rest.find_first_not_of('_');
    if (begin == std::string_view::npos) return {};
    rest = rest.substr(begin);
    // E.g. "CDROM_VENDOR__1.0A____\x" gives "1.0A"; with no "__", or only underscores after it,
    // the text is empty.
    return std::string(rest.substr(0, rest.find_first_of("_\\")));
}

std::string_view BeforeBackslash(std::string_view text) {
    return text.substr(0, text.find('\\'));
}

std::uint32_t KilobytesOf(std::string_view bytes) {
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value);
    // A number beyond 64 bits gives the largest 32-bit value; a text not starting with a digit
    // gives 0; "2047" gives 1.
    if (ec == std::errc::result_out_of_range) return std::numeric_limits<std::uint32_t>::max();
    if (ec != std::errc()) return 0;
    std::uint64_t kb = value / 1024;
    return kb > std::numeric_limits<std::uint32_t>::max()
               ? std::numeric_limits<std::uint32_t>::max()
               : static_cast<std::uint32_t>(kb);
}

std::int32_t DecimalLong(std::string_view text) {
    // strtoll needs a terminated string, and a string_view need not end in one.
    std::string copy(text);
    long long value = std::strtoll(copy.c_str(), nullptr, 10);
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

}  // namespace kal::lens
