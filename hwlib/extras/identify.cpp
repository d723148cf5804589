/*
 * Extracts the serial number and firmware revision texts from a 512-byte ATA IDENTIFY page.
 */
#include "hwlib/extras/identify.h"

namespace kal::extras {

namespace {

// `length` characters from byte `at`, each word's two bytes swapped, cut at the first NUL.
std::string WordText(std::span<const std::uint8_t, kIdentifySize> data, std::size_t at,
                     std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        // i ^ 1 reads the pair's other byte: i = 0 takes byte at+1 and i = 1 takes byte at, so
        // stored "BA" reads "AB".
        char c = static_cast<char>(data[at + (i ^ 1)]);
        if (c == '\0') break;
        text += c;
    }
    return text;
}

}  // namespace

std::string IdentifySerialNumber(std::span<const std::uint8_t, kIdentifySize> data) {
    std::string text = WordText(data, 20, 20);
    std::size_t first = text.find_first_not_of(' ');
    // An all-blank serial yields an empty text.
    return first == std::string::npos ? std::string{} : text.substr(first);
}

std::string IdentifyFirmwareRevision(std::span<const std::uint8_t, kIdentifySize> data) {
    std::string text = WordText(data, 46, 8);
    std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    // Both pads are dropped: "  1.0  " gives "1.0".
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace kal::extras
