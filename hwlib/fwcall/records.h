// The firmware's blocks in physical memory, byte for byte (little-endian, unaligned).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kal::fwcall {

#pragma pack(push, 1)

// 90 packed bytes; the three text fields have fixed widths, so a longer string shifts nothing, and
// the asserts below pin each offset.
struct BatteryInf {
    char ModelNumber[13];  // a first byte 0: the block holds no battery data
    char SerialNumber[11];
    char BatteryType[9];
    std::uint32_t PowerUnit;
    std::uint32_t DesignedCapacity;
    std::uint32_t LatestFullChargedCapacity;
    std::uint32_t BatteryTechnology;
    std::uint32_t DesignedVoltage;
    std::uint32_t BatteryState;  // 0 normal, 1 discharging, 2 charging, 4 critical
    std::uint32_t BatteryPresentRate;
    std::uint32_t BatteryRemainingCapacity;
    std::uint32_t BatteryPresentVoltage;
    std::uint32_t Reserved;
    std::uint32_t DesignedCapacityOfWarning;
    std::uint32_t DesignedCapacityOfLow;
    std::uint32_t BatteryCapacityGranulality1;
    std::uint32_t BatteryCapacityGranulality2;
    // The last byte, at offset 89.
    std::uint8_t OEMInformation;
};

// The byte before battery 0's block.
struct ACInf {
    // Bits kBattery0Present (2) and kBattery1Present (4) mark the bays; a reader masks both, so 6
    // means two packs.
    std::uint8_t Presence;
};
inline constexpr std::uint8_t kBattery0Present = 2;
inline constexpr std::uint8_t kBattery1Present = 4;

// An 8-byte record; readers take an array of these and count entries up to the first Type of 0.
struct EventLogInf {
    std::uint8_t Type;  // 0 ends the log
    std::uint8_t Unused;
    std::uint8_t Year;  // BCD, within 2000-2099
    std::uint8_t Month;
    std::uint8_t Day;
    std::uint8_t Hour;
    std::uint8_t Minute;
    std::uint8_t Second;
};

struct TemperatureInf {
    // Ten raw bytes, not interpreted in this header.
    std::uint8_t Bytes[10];
};

struct OwnerStringInf {
    char Text[512];
};

#pragma pack(pop)

// Any field change that moves an offset fails to compile; for example, 13 + 11 bytes of text put
// BatteryType at 24 and 24 + 9 put PowerUnit at 33.
static_assert(sizeof(BatteryInf) == 90);
static_assert(offsetof(BatteryInf, SerialNumber) == 13);
static_assert(offsetof(BatteryInf, BatteryType) == 24);
static_assert(offsetof(BatteryInf, PowerUnit) == 33);
static_assert(offsetof(BatteryInf, LatestFullChargedCapacity) == 41);
static_assert(offsetof(BatteryInf, BatteryState) == 53);
static_assert(offsetof(BatteryInf, Reserved) == 69);
static_assert(offsetof(BatteryInf, DesignedCapacityOfWarning) == 73);
static_assert(offsetof(BatteryInf, BatteryCapacityGranulality2) == 85);
static_assert(offsetof(BatteryInf, OEMInformation) == 89);
static_assert(sizeof(ACInf) == 1);
static_assert(sizeof(EventLogInf) == 8);
static_assert(sizeof(TemperatureInf) == 10);
static_assert(sizeof(OwnerStringInf) == 512);

}  // namespace kal::fwcall
