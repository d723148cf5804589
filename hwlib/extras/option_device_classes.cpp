#include "hwlib/extras/option_device_classes.h"

#include <cstring>

namespace kal::extras {

namespace {

// Until the devices are read, every class answers as a machine without that device.
ReadOutcome ReadDiskDrives(const Request&, ItemWalker&) {
    std::lock_guard lock(InventoryLock());
    return ReadOutcome::NoInstance;
}

ReadOutcome ReadCDROMDrives(const Request&, ItemWalker&) {
    std::lock_guard lock(InventoryLock());
    return ReadOutcome::NoInstance;
}

ReadOutcome ReadSystemEventLog(const Request&, ItemWalker&) {
    return ReadOutcome::NoInstance;
}

ReadOutcome ReadBatteryPacks(const Request&, ItemWalker&) {
    return ReadOutcome::NoInstance;
}

ReadOutcome ReadLCDPanel(const Request&, ItemWalker&) {
    return ReadOutcome::NoInstance;
}

ReadOutcome ReadDockingStation(const Request&, ItemWalker&) {
    return ReadOutcome::NoInstance;
}

ReadOutcome ReadExternalMonitors(const Request&, ItemWalker&) {
    std::lock_guard lock(InventoryLock());
    return ReadOutcome::NoInstance;
}

ReadOutcome ReadBluetooth(const Request&, ItemWalker&) {
    return ReadOutcome::NoInstance;
}

constexpr ServedClass kServedClasses[] = {
    {"Kalvorn_DiskDrive", true, ReadDiskDrives},
    {"Kalvorn_CDROMDrive", true, ReadCDROMDrives},
    {"Kalvorn_SystemEventLog", true, ReadSystemEventLog},
    {"Kalvorn_BatteryPack", true, ReadBatteryPacks},
    {"Kalvorn_LCDPanel", false, ReadLCDPanel},
    {"Kalvorn_DockingStation", false, ReadDockingStation},
    {"Kalvorn_ExternalMonitor", true, ReadExternalMonitors},
    {"Kalvorn_Bluetooth", false, ReadBluetooth},
};

}  // namespace

std::span<const ServedClass> ServedClasses() {
    return kServedClasses;
}

const ServedClass* FindServedClass(const char* name) {
    for (const auto& cls : kServedClasses)
        if (std::strcmp(cls.name, name) == 0) return &cls;
    return nullptr;
}

std::mutex& InventoryLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace kal::extras
