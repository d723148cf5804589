/*
 * Collects the attached monitors' EDID texts by joining two process-wide tables.
 * ReadDisplayRegistry fills gRegistry from the registry's display tree with each instance's
 * Driver, HardwareID and EDID. ListAttachedMonitors fills gMonitors from the running system's
 * adapters and monitors, splitting each monitor's device ID into a hardware ID and a driver key.
 * MatchMonitors must run after both: it pairs each attached monitor with every registry instance
 * whose hardware ID and Driver equal its own. AddMonitorAsset then decodes that instance's EDID
 * into the next of four table slots, counted in gAdded.
 */
#include "hwlib/holdings/monitor_assets.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "hwlib/holdings/edid.h"
#include "platform/registry/registry.h"
#include "platform/system/display.h"

namespace kal::holdings {

namespace {

using namespace win;

constexpr const char* kDisplayTree = "SYSTEM\\CurrentControlSet\\Enum\\Display";
// Key names are at most 256 characters, and each name buffer is one longer for the terminator.
constexpr DWORD kKeyNameChars = 256;

DisplayRegistryTable gRegistry;
AttachedMonitorTable gMonitors;
// Counts the caller's table slots filled by the current MatchMonitors, which resets it to 0.
int gAdded = 0;

// Closes a registry key when it goes out of scope.
class Key {
  public:
    Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    // A null handle means nothing was opened, so nothing is closed.
    ~Key() {
        if (key_) RegCloseKey(key_);
    }
    bool Open(HKEY parent, const char* path, REGSAM rights) {
        return RegOpenKeyEx(parent, path, 0, rights, &key_) == ERROR_SUCCESS;
    }
    HKEY get() const { return key_; }

  private:
    HKEY key_ = nullptr;
};

std::optional<std::vector<BYTE>> ReadValue(HKEY key, const char* name) {
    DWORD type = 0, size = 0;
    // The first call passes no buffer and only learns the size; the second call reads the value.
    if (RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    std::vector<BYTE> data(size);
    if (RegQueryValueEx(key, name, nullptr, &type, data.data(), &size) != ERROR_SUCCESS)
        return std::nullopt;
    // The vector is shrunk to the size the second call reports.
    data.resize(size);
    return data;
}

// The value's first text (the whole of a REG_SZ, the first string of a REG_MULTI_SZ), copied
// only when it fits the field, as a read into a buffer of that size would.
template <std::size_t N>
void ReadFirstText(HKEY key, const char* name, char (&field)[N]) {
    auto data = ReadValue(key, name);
    if (!data) return;
    // The text ends at the first zero byte, or at the value's end if it has none; for example, a
    // multi-string "A\0B\0\0" gives "A".
    auto end = std::find(data->begin(), data->end(), BYTE{0});
    auto length = static_cast<std::size_t>(end - data->begin());
    // A text too long for the field leaves the field untouched rather than cut.
    if (length >= N) return;
    std::memcpy(field, data->data(), length);
    field[length] = '\0';
}

template <std::size_t N>
void CopyCut(char (&field)[N], const char* text, std::size_t length) {
    // For example, a 40-character name in a 32-byte field keeps 31 characters.
    length = std::min(length, N - 1);
    std::memcpy(field, text, length);
    field[length] = '\0';
}

bool EnumSubkey(HKEY key, DWORD index, char (&name)[kKeyNameChars + 1]) {
    // The size is the buffer's room in characters, terminator included: 257.
    DWORD size = sizeof name;
    return RegEnumKeyEx(key, index, name, &size, nullptr, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS;
}

// Whether the instance was read; one without "Device Parameters" is not.
bool ReadInstance(HKEY model, const char* name, DisplayInstance& instance) {
    Key key;
    if (!key.Open(model, name, KEY_READ)) return false;
    // These two fields are written before the "Device Parameters" check, so on a false return the
    // caller clears the slot.
    ReadFirstText(key.get(), "Driver", instance.driver);
    ReadFirstText(key.get(), "HardwareID", instance.hardwareId);
    Key parameters;
    if (!parameters.Open(key.get(), "Device Parameters", KEY_READ)) return false;
    // An EDID with extension blocks is longer than the slot: its base block comes first.
    if (auto edid = ReadValue(parameters.get(), "EDID"))
        std::memcpy(instance.edid, edid->data(), std::min<std::size_t>(edid->size(), kEdidSlot));
    return true;
}

// Whether the model key was read, with or without instances.
bool ReadModel(HKEY display, const char* name, DisplayModel& model) {
    // The name is copied before the open, so on a false return the caller clears the model.
    CopyCut(model.name, name, std::strlen(name));
    Key key;
    if (!key.Open(display, name, KEY_READ)) return false;
    char instanceName[kKeyNameChars + 1];
    for (DWORD i = 0; model.instanceCount < kMaxInstances && EnumSubkey(key.get(), i, instanceName);
         ++i) {
        // The next slot is always the one at the count; a failed read clears it, and the next
        // instance reuses it.
        DisplayInstance& slot = model.instances[model.instanceCount];
        if (ReadInstance(key.get(), instanceName, slot))
            ++model.instanceCount;
        else
            std::memset(&slot, 0, sizeof slot);
    }
    return true;
}

// Clears the slots a reading filled; those past the count are zero already, since a slot given
// up is cleared at once. Clearing whole tables would touch some eighty pages for nothing.
template <typename Slot, std::size_t N>
void ClearFilled(Slot (&slots)[N], std::int32_t& count) {
    // The count is clamped: a negative count clears nothing and one above N clears N slots. For
    // example, modelCount 3 clears three models.
    std::memset(slots, 0,
                sizeof(Slot) * static_cast<std::size_t>(std::clamp<std::int32_t>(count, 0, N)));
    count = 0;
}

}  // namespace

void ReadDisplayRegistry() {
    // Clearing comes before the open, so a missing tree leaves an empty table with count 0.
    ClearFilled(gRegistry.models, gRegistry.modelCount);
    Key display;
    if (!display.Open(HKEY_LOCAL_MACHINE, kDisplayTree, KEY_ENUMERATE_SUB_KEYS)) return;
    char name[kKeyNameChars + 1];
    for (DWORD i = 0; gRegistry.modelCount < kMaxModels && EnumSubkey(display.get(), i, name);
         ++i) {
        DisplayModel& model = gRegistry.models[gRegistry.modelCount];
        if (ReadModel(display.get(), name, model))
            ++gRegistry.modelCount;
        else
            std::memset(&model, 0, sizeof model);
    }
}

const DisplayRegistryTable& DisplayRegistry() {
    return gRegistry;
}

void SplitMonitorDeviceID(const char* deviceId, char (&hardwareId)[128], char (&driverKey)[64]) {
    const char* first = std::strchr(deviceId, '\\');
    const char* second = first ? std::strchr(first + 1, '\\') : nullptr;
    // With no second backslash, such as in "MONITOR\DEL4005", the driver key is empty.
    if (!second) {
        CopyCut(hardwareId, deviceId, std::strlen(deviceId));
        driverKey[0] = '\0';
        return;
    }
    CopyCut(hardwareId, deviceId, static_cast<std::size_t>(second - deviceId));
    // The driver key keeps everything after the second backslash, including any later backslashes.
    CopyCut(driverKey, second + 1, std::strlen(second + 1));
}

void ListAttachedMonitors() {
    // Each monitorCount starts at 0, because the slots filled last time are cleared here and the
    // rest were never used.
    ClearFilled(gMonitors.adapters, gMonitors.adapterCount);
    DISPLAY_DEVICEA adapter{};
    adapter.cb = sizeof adapter;
    while (gMonitors.adapterCount < kMaxAdapters &&
           EnumDisplayDevicesA(nullptr, static_cast<DWORD>(gMonitors.adapterCount), &adapter, 0)) {
        AdapterEntry& entry = gMonitors.adapters[gMonitors.adapterCount++];
        entry.attached = (adapter.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) ? 1 : 0;
        DISPLAY_DEVICEA monitor{};
        monitor.cb = sizeof monitor;
        while (entry.monitorCount < kMaxMonitors &&
               EnumDisplayDevicesA(adapter.DeviceName, static_cast<DWORD>(entry.monitorCount),
                                   &monitor, 0)) {
            MonitorSlot& slot = entry.monitors[entry.monitorCount++];
            // A monitor counts as attached only when it is active and its adapter is attached to
            // the desktop.
            slot.attached = (monitor.StateFlags & DISPLAY_DEVICE_ACTIVE) && entry.attached;
            SplitMonitorDeviceID(monitor.DeviceID, slot.hardwareId, slot.driverKey);
        }
    }
}

const AttachedMonitorTable& AttachedMonitors() {
    return gMonitors;
}

void AddMonitorAsset(MonitorAssetInf& table, const DisplayInstance& instance) {
    EdidTexts texts;
    DecodeEdid(instance.edid, texts);
    // Once four monitors are added, later matches are decoded but not stored, and the count stays
    // at 4.
    if (gAdded >= kMaxAssets) return;
    // Each row is copied whole; the EdidTexts fields have the same sizes as the table's rows.
    std::memcpy(table.maker[gAdded], texts.maker, sizeof texts.maker);
    std::memcpy(table.model[gAdded], texts.model, sizeof texts.model);
    std::memcpy(table.serial[gAdded], texts.serial, sizeof texts.serial);
    table.count = ++gAdded;
}

void MatchMonitors(MonitorAssetInf& table) {
    // Both counts start at 0, so a call with no match leaves the table reading 0.
    gAdded = 0;
    table.count = 0;
    // The nested order of adapters, monitors, models and instances sets the order of the slots.
    for (int a = 0; a < gMonitors.adapterCount; ++a) {
        const AdapterEntry& adapter = gMonitors.adapters[a];
        for (int m = 0; m < adapter.monitorCount; ++m) {
            const MonitorSlot& monitor = adapter.monitors[m];
            if (!monitor.attached) continue;
            for (int k = 0; k < gRegistry.modelCount; ++k) {
                const DisplayModel& model = gRegistry.models[k];
                for (int i = 0; i < model.instanceCount; ++i) {
                    const DisplayInstance& instance = model.instances[i];
                    // Both strings must match exactly, case included.
                    if (std::strcmp(instance.hardwareId, monitor.hardwareId) == 0 &&
                        std::strcmp(instance.driver, monitor.driverKey) == 0)
                        AddMonitorAsset(table, instance);
                }
            }
        }
    }
}

}  // namespace kal::holdings
