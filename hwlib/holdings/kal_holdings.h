// KALHoldings' exports: the attached monitors with their EDID texts, and the Bluetooth adapter.
#pragma once

#include <cstdint>

#define KAL_HOLDINGS_API extern "C" __attribute__((visibility("default")))

// The caller's table of up to four monitors. `count` is always written; a slot only where a
// monitor is added.
struct MonitorAssetInf {
    std::int32_t count;
    char maker[4][128];
    char model[4][64];
    char serial[4][64];
};
static_assert(sizeof(MonitorAssetInf) == 1028);

// Fills the table with the attached monitors found in the registry's display tree; returns 0.
KAL_HOLDINGS_API std::int32_t GetMonitorAssetInf(MonitorAssetInf* table);

// Reads the Bluetooth driver's service name into `name`, then writes the adapter address
// ("00:0e:9b:12:34:56", 18 bytes) and the maker ("Kalvorn", 8 bytes). 0 done, 1 when a value is
// missing or a buffer is too small for it. The description buffer is never written.
KAL_HOLDINGS_API std::int32_t GetBluetoothInf(char* description, char* address, char* maker,
                                              char* name, std::int32_t descriptionSize,
                                              std::int32_t addressSize, std::int32_t makerSize,
                                              std::int32_t nameSize);
