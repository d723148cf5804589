// Machines for the inventory tests: the Win32_ classes KALLens reads, and instances in MOF.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/testing/scratch.h"

namespace kal::lens::testing {

// The class definitions every inventory machine starts with; InventoryMachine writes them before
// the test's instances, so instance text can name these classes and properties.
inline constexpr const char* kInventoryClasses = R"(
class Win32_DiskDrive
{
    [key] string DeviceID;
    string Caption;
    string InterfaceType;
    boolean MediaLoaded;
    string PNPDeviceID;
    uint16 SCSILogicalUnit;
    uint64 TotalCylinders;
    uint32 SectorsPerTrack;
    uint32 TotalHeads;
    uint32 BytesPerSector;
    uint64 Size;
};
class Win32_CDROMDrive
{
    [key] string DeviceID;
    string Caption;
    boolean MediaLoaded;
    uint16 SCSILogicalUnit;
    uint64 Size;
};
class Win32_Processor
{
    [key] string DeviceID;
    string Name;
    string Caption;
    string Version;
    uint16 Revision;
    uint32 MaxClockSpeed;
    uint32 CurrentClockSpeed;
    uint32 L2CacheSize;
    uint32 ExtClock;
};
class Win32_PortableBattery { [key] string DeviceID; uint16 BatteryStatus; };
class Win32_PointingDevice
{
    [key] string DeviceID;
    uint16 PointingType;
    uint16 DeviceInterface;
    uint8 NumberOfButtons;
};
class Win32_SerialPort { [key] string DeviceID; };
class Win32_ParallelPort { [key] string DeviceID; };
class Win32_NetworkAdapter
{
    [key] string DeviceID;
    string Description;
    string MACAddress;
};
class Win32_SystemDriver { [key] string Name; string Description; };
[Association]
class Win32_SystemDriverPNPEntity
{
    [key] Win32_NetworkAdapter ref Antecedent;
    [key] Win32_SystemDriver ref Dependent;
};
class DMTF_MemoryDevice { [key] string Index; uint32 Size; };
class Kalvorn_HWCheck
{
    [Static, Answer(30)] uint32 MachineType();
    [Static, Answer(40)] uint32 KVOSupport();
};
)";

// Kept apart from kInventoryClasses, so InventoryMachine never writes it into a machine's
// root\cimv2 file.
inline constexpr const char* kFailurePredictionClass = R"(
class MSStorageDriver_FailurePredictStatus
{
    [key] string InstanceName;
    boolean Active;
    boolean PredictFailure;
    uint32 Reason;
};
)";

// A machine of the scratch network whose root\cimv2 holds the classes and `instances`.
inline plat::MachinePtr InventoryMachine(plat::testing::ScratchNetwork& net,
                                         const std::string& name, const std::string& instances) {
    auto m = net.AddMachine(name);
    // The namespace file is the class definitions followed directly by the instances, so each
    // instance string must be complete MOF.
    net.WriteFile(m, "wmi/root_cimv2.mof", std::string(kInventoryClasses) + instances);
    return m;
}

// An IDE disk drive instance with the given device number.
inline std::string IdeDisk(int number, const std::string& caption = "ST380011A") {
    // The C++ escapes give MOF text \\\\.\\PHYSICALDRIVE, which MOF reads as \\.\PHYSICALDRIVEn;
    // PNPDeviceID is escaped the same way. The caption appears both in Caption and inside
    // PNPDeviceID, so it must contain no quote or backslash. Size is always 80023749120 bytes.
    return "instance of Win32_DiskDrive { DeviceID = \"\\\\\\\\.\\\\PHYSICALDRIVE" +
           std::to_string(number) + "\"; Caption = \"" + caption +
           "\"; InterfaceType = \"IDE\"; MediaLoaded = TRUE; PNPDeviceID = \"IDE\\\\Disk" +
           caption + "\\\\5&2F2D8C3&0&0.0." + std::to_string(number) +
           "\"; SCSILogicalUnit = 0; TotalCylinders = 9729; SectorsPerTrack = 63; TotalHeads = "
           "255; BytesPerSector = 512; Size = 80023749120; };\n";
}

// Each Use() makes a new machine with the instances (and registry text) and runs the test on it.
class InventoryFixture : public ::testing::Test {
  protected:
    plat::MachinePtr Use(const std::string& instances, const std::string& registry = {}) {
        // The counter gives each call a new name (PC1, PC2, …), so no case sees an earlier case's
        // instances, settings or files.
        auto m = InventoryMachine(net_, "PC" + std::to_string(++machines_), instances);
        // Registry text is imported only when given; UseMachine then makes this machine the one
        // the exports read.
        if (!registry.empty()) net_.ImportRegistry(m, registry);
        net_.UseMachine(m->Name());
        return m;
    }
    // The scratch network lasts as long as the test, holding every machine that Use made.
    plat::testing::ScratchNetwork net_;
    int machines_ = 0;
};

}  // namespace kal::lens::testing
