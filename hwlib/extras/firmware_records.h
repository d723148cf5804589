// The firmware's event-log, battery and panel answers as the provider's records: the texts and
// numbers its event-log, battery-pack and LCD-panel instances carry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kal::extras {

inline constexpr std::size_t kEventLogEntries = 15;
inline constexpr std::size_t kEventLogEntrySize = 8;
inline constexpr std::size_t kBatteryBlockSize = 90;

struct SystemEventLogInf {
    char eventLogType[128];
    char eventLogDateTime[32];
};

struct BatteryPackInf {
    char index[16];
    char packType[32];
    char modelNumber[14];
    char serialNumber[12];
    char batteryType[10];
    std::int32_t powerUnit;
    std::int32_t designedCapacity;
    std::int32_t latestFullChargedCapacity;
    std::int32_t batteryTechnology;
    std::int32_t designedVoltage;
    char batteryState[16];
    std::int32_t batteryPresentRate;
    std::int32_t batteryRemainingCapacity;
    std::int32_t batteryPresentVoltage;
    std::int32_t designedCapacityOfWarning;
    std::int32_t designedCapacityOfLow;
    std::int32_t batteryCapacityGranulality1;
    std::int32_t batteryCapacityGranulality2;
    std::uint8_t oemInformation;
};

// The entries of the 120-byte log up to the first of type 0; how many records were made.
int ConvertEventLogInf(std::span<const std::uint8_t, kEventLogEntries * kEventLogEntrySize> block,
                       SystemEventLogInf (&records)[kEventLogEntries]);
// Six BCD bytes (year from 2000, month, day, hour, minute, second) as "2003/4/15 9:5:30".
void FormatEventLogDateTime(const std::uint8_t (&date)[6], char (&text)[32]);
// A pack is present when its block's serial-number text is not empty.
bool BatteryPresent(std::span<const std::uint8_t, kBatteryBlockSize> block);
// The record of the k-th present pack, pack number 0 or 1.
void ConvertBatteryInf(std::span<const std::uint8_t, kBatteryBlockSize> block, BatteryPackInf& out,
                       int k, int pack);
// The panel's resolution in pixels for the firmware's panel code; 0 x 0 for a code not known.
void GetLCDPanelResolution(int code, std::int32_t& horizontal, std::int32_t& vertical);

}  // namespace kal::extras
