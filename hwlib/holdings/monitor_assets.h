// The monitor reading behind GetMonitorAssetInf: the registry's display tree, the display
// devices of the running system, and the match between them. The tables are process-wide and
// rebuilt by each reading, so a process reads from one thread at a time.
#pragma once

#include <cstdint>

#include "hwlib/holdings/kal_holdings.h"

namespace kal::holdings {

inline constexpr int kMaxModels = 32;
inline constexpr int kMaxInstances = 16;
inline constexpr int kMaxAdapters = 16;
inline constexpr int kMaxMonitors = 16;
inline constexpr int kMaxAssets = 4;
inline constexpr int kEdidSlot = 256;

struct DisplayInstance {
    char driver[128];
    char hardwareId[128];
    std::uint8_t edid[kEdidSlot];
};
struct DisplayModel {
    char name[32];
    DisplayInstance instances[kMaxInstances];
    std::int32_t instanceCount;
};
struct DisplayRegistryTable {
    DisplayModel models[kMaxModels];
    std::int32_t modelCount;
};

struct MonitorSlot {
    char hardwareId[128];
    char driverKey[64];
    std::int32_t attached;
};
struct AdapterEntry {
    MonitorSlot monitors[kMaxMonitors];
    std::int32_t monitorCount;
    std::int32_t attached;
};
struct AttachedMonitorTable {
    AdapterEntry adapters[kMaxAdapters];
    std::int32_t adapterCount;
};

// SYSTEM\CurrentControlSet\Enum\Display: model keys and their instances with Driver, the
// first HardwareID and the EDID's first 256 bytes. A key that cannot be opened leaves out that
// model or instance alone, and so does an instance without "Device Parameters".
void ReadDisplayRegistry();
const DisplayRegistryTable& DisplayRegistry();

// The display adapters and their monitors, with the attached flags.
void ListAttachedMonitors();
const AttachedMonitorTable& AttachedMonitors();

// "MONITOR\DEL4005\{class}\0001" -> hardware ID "MONITOR\DEL4005", driver key "{class}\0001",
// each cut to its field. Without a second backslash the whole ID is the hardware ID.
void SplitMonitorDeviceID(const char* deviceId, char (&hardwareId)[128], char (&driverKey)[64]);

// Adds the decoded EDID of every registry instance that matches an attached monitor, up to
// four, writing the table's count first as 0 and after each monitor added.
void MatchMonitors(MonitorAssetInf& table);
void AddMonitorAsset(MonitorAssetInf& table, const DisplayInstance& instance);

}  // namespace kal::holdings
