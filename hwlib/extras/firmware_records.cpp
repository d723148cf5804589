/*
 * Turns raw firmware blocks into fixed-size text records. The event log is 120 bytes of 8-byte
 * entries, each a type byte plus six BCD date bytes. The battery block is 90 bytes of texts and
 * little-endian numbers at fixed offsets. Every text is cut to fit its field and terminated, and
 * codes with no listed meaning become "Unknown Error", "Unknown" or a 0 x 0 resolution.
 */
#include "hwlib/extras/firmware_records.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace kal::extras {

namespace {

// Any type byte not listed reads "Unknown Error".
const char* EventLogType(std::uint8_t type) {
    switch (type) {
        case 0xA0:
            return "Password Error";
        case 0xF2:
            return "Display Card Resume Error";
        case 0xF3:
            return "HDD Resume Error";
        case 0xF4:
            return "SM-RAM Resume Error";
        case 0xF5:
            return "Conventional Memory Resume Error";
        case 0xF6:
            return "VRAM Resume Error";
        case 0xF7:
            return "Extended Memory Resume Error";
        case 0xF8:
            return "PnP-RAM Resume Error";
        default:
            return "Unknown Error";
    }
}

const char* BatteryState(std::int32_t state) {
    switch (state) {
        case 0:
            return "Normal";
        case 1:
            return "Discharging";
        case 2:
            return "Charging";
        case 4:
            return "Critical";
        default:
            // State 3 and any other unlisted number read "Unknown".
            return "Unknown";
    }
}

int Bcd(std::uint8_t b) {
    // Each nibble is one decimal digit: 0x15 gives 1*10+5 = 15.
    return (b >> 4) * 10 + (b & 0x0F);
}

// The block's numbers stand at odd offsets: read byte by byte, little-endian.
std::int32_t Number(std::span<const std::uint8_t, kBatteryBlockSize> block, std::size_t at) {
    std::uint32_t v = 0;
    // Bytes 0x10, 0x27, 0x00, 0x00 give 0x2710 = 10000.
    for (std::size_t i = 0; i < 4; ++i) v |= std::uint32_t{block[at + i]} << (8 * i);
    return static_cast<std::int32_t>(v);
}

template <std::size_t N>
void CopyField(char (&to)[N], std::span<const std::uint8_t, kBatteryBlockSize> block,
               std::size_t at, std::size_t width) {
    std::size_t n = 0;
    while (n < width && n + 1 < N && block[at + n] != 0) ++n;
    std::memcpy(to, block.data() + at, n);
    to[n] = '\0';
}

template <std::size_t N>
void CopyText(char (&to)[N], const char* from) {
    // snprintf cuts a longer text to N-1 characters and always terminates it.
    std::snprintf(to, N, "%s", from);
}

}  // namespace

void FormatEventLogDateTime(const std::uint8_t (&date)[6], char (&text)[32]) {
    // Only two-digit years are held, so year byte 0x03 means 2003; fields are printed without
    // leading zeros.
    std::snprintf(text, sizeof text, "%d/%d/%d %d:%d:%d", 2000 + Bcd(date[0]), Bcd(date[1]),
                  Bcd(date[2]), Bcd(date[3]), Bcd(date[4]), Bcd(date[5]));
}

int ConvertEventLogInf(std::span<const std::uint8_t, kEventLogEntries * kEventLogEntrySize> block,
                       SystemEventLogInf (&records)[kEventLogEntries]) {
    int count = 0;
    for (std::size_t i = 0; i < kEventLogEntries; ++i) {
        const std::uint8_t* entry = block.data() + i * kEventLogEntrySize;
        // A type of 0 ends the log, so later entries are not read even when they are nonzero.
        if (entry[0] == 0) break;
        SystemEventLogInf& r = records[count++];
        r = {};
        CopyText(r.eventLogType, EventLogType(entry[0]));
        std::uint8_t date[6];
        // Byte 1 of each entry is not read; the date occupies bytes 2 to 7.
        std::memcpy(date, entry + 2, sizeof date);
        FormatEventLogDateTime(date, r.eventLogDateTime);
    }
    return count;
}

bool BatteryPresent(std::span<const std::uint8_t, kBatteryBlockSize> block) {
    // Byte 13 is the first byte of the serial-number field that ConvertBatteryInf copies.
    return block[13] != 0;
}

void ConvertBatteryInf(std::span<const std::uint8_t, kBatteryBlockSize> block, BatteryPackInf& out,
                       int k, int pack) {
    out = {};
    // The index is 1-based: the first present pack, k = 0, gets "1".
    CopyText(out.index, std::to_string(k + 1).c_str());
    CopyText(out.packType, pack == 0   ? "Internal Battery"
                           : pack == 1 ? "Second Battery"
                                       : "Unknown Type");
    CopyField(out.modelNumber, block, 0, 13);
    CopyField(out.serialNumber, block, 13, 11);
    CopyField(out.batteryType, block, 24, 9);
    out.powerUnit = Number(block, 33);
    out.designedCapacity = Number(block, 37);
    out.latestFullChargedCapacity = Number(block, 41);
    out.batteryTechnology = Number(block, 45);
    out.designedVoltage = Number(block, 49);
    // The state is stored as a number at offset 53 and turned into its text.
    CopyText(out.batteryState, BatteryState(Number(block, 53)));
    out.batteryPresentRate = Number(block, 57);
    out.batteryRemainingCapacity = Number(block, 61);
    out.batteryPresentVoltage = Number(block, 65);
    out.designedCapacityOfWarning = Number(block, 73);
    out.designedCapacityOfLow = Number(block, 77);
    out.batteryCapacityGranulality1 = Number(block, 81);
    out.batteryCapacityGranulality2 = Number(block, 85);
    out.oemInformation = block[89];
}

void GetLCDPanelResolution(int code, std::int32_t& horizontal, std::int32_t& vertical) {
    static constexpr std::int32_t kTable[8][2] = {{640, 480},   {800, 600},  {1024, 768},
                                                  {1024, 600},  {800, 480},  {1280, 1024},
                                                  {1400, 1050}, {1600, 1200}};
    // Codes 0 to 7 index the table, so code 2 gives 1024 x 768, while a negative or larger code
    // gives 0 x 0.
    bool known = code >= 0 && code < 8;
    horizontal = known ? kTable[code][0] : 0;
    vertical = known ? kTable[code][1] : 0;
}

}  // namespace kal::extras
