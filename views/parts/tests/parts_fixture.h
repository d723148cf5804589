// A machine to collect parts from: its root/cimv2 declares the classes the collectors read,
// the option-device classes as plain classes with instances, and each test adds instances and
// faults. Boxes are answered by a scripted desktop.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/vb.h"
#include "platform/com/com.h"
#include "platform/testing/scratch.h"
#include "platform/ui/desktop.h"
#include "views/common/view_template.h"
#include "views/parts/part_collectors.h"

namespace kal::parts::testing {

// The no-value text handed to the collectors, the same as the view's built-in English
// kNoValueText.
inline constexpr const char* kNoValue = "<Empty>";
inline constexpr const char* kNoCell = "~";  // a cell without a value
// A box as the scripted desktop records it: the view's English error title and read-failed
// message, followed by the remaining fields the desktop logs.
inline const std::string kFailureBox =
    "Parts Information - Error | Failed to create object. | 0 | OK";

using Rows = std::vector<std::vector<std::string>>;

// The root/cimv2 classes. Win32_Processor derives from CIM_Processor, and the option classes share
// Kalvorn_OptionDevice's string key Index.
inline constexpr const char* kClasses = R"mof(
class CIM_Processor { [key] string DeviceID; string Manufacturer; string Name; string Version;
    uint32 MaxClockSpeed; string SocketDesignation; };
class Win32_Processor : CIM_Processor { };
class DMTF_MemoryDevice { [key] string Index; uint32 Size; };
class DMTF_PortableBattery { [key] string Index; string PortableBatterySerialNumber;
    sint32 PortableBatteryDesignCapacity; };
class Win32_POTSModem { [key] string DeviceID; string AttachedTo; string Caption;
    string Description; string DeviceType; };
class Win32_VideoConfiguration { [key] string Name; string AdapterChipType; uint32 AdapterRAM; };
class Win32_DiskDrive { [key] string DeviceID; string Model; uint64 Size; };
class Win32_NetworkAdapter { [key] string DeviceID; uint32 Index; string AdapterType;
    string Description; string MACAddress; string Manufacturer; string Name; };
class Win32_NetworkAdapterConfiguration { [key] uint32 Index; string IPAddress[]; };
class Kalvorn_OptionDevice { [key] string Index; };
class Kalvorn_DiskDrive : Kalvorn_OptionDevice { string DeviceID; sint32 DeviceType;
    string SerialNO; string FirmwareRevision; };
class Kalvorn_CDROMDrive : Kalvorn_OptionDevice { string DeviceID; sint32 DeviceType;
    string SerialNO; string FirmwareRevision; };
class Kalvorn_LCDPanel : Kalvorn_OptionDevice { sint32 HorizontalResolution;
    sint32 VerticalResolution; };
class Kalvorn_DockingStation : Kalvorn_OptionDevice { string Status; string SerialNO; };
class Kalvorn_ExternalMonitor : Kalvorn_OptionDevice { string Manufacturer; string Model;
    string SerialNO; };
class Kalvorn_Bluetooth : Kalvorn_OptionDevice { string Description; string MACAddress;
    string Manufacturer; string Name; };
)mof";

// Empty becomes "~", so tests can tell an Empty cell from an empty text ("") and from the no-value
// text.
inline std::string Show(const win::Variant& cell) {
    if (cell.IsEmpty()) return kNoCell;
    if (cell.IsNull()) return "(null)";  // never expected
    return CellText(cell);
}

inline Rows Shown(const PartValueTable& table) {
    Rows rows(table.ItemCount());
    for (std::size_t i = 0; i < table.ItemCount(); ++i)
        for (std::size_t k = 0; k < table.ColumnCount(); ++k)
            rows[i].push_back(Show(table.At(i, k)));
    return rows;
}

// Each test gets a fresh machine "PC" on a scratch network, a scripted desktop, and one
// PartsCollection shared by every collect in the test.
class PartsMachine : public ::testing::Test {
  protected:
    void SetUp() override {
        desktop_ = plat::ui::UseScriptedDesktop();
        pc_ = net_.AddMachine("PC");
        net_.UseMachine("PC");
        state_.machineName = ".";
        // Starts from the standard classes with no instances, so a test that writes none collects
        // empty kinds.
        Instances("");
    }
    // Clears the desktop installed in SetUp.
    void TearDown() override { plat::ui::SetDesktop(nullptr); }

    // The machine's repository: the standard classes and these instances.
    void Instances(std::string_view mof) {
        // Rewrites the whole repository file, so each call replaces the instances written by the
        // one before.
        net_.WriteFile(pc_, "wmi/root_cimv2.mof", std::string(kClasses) + std::string(mof));
    }
    // Writes no kClasses: only the classes declared in `mof` exist.
    void Repository(std::string_view mof) { net_.WriteFile(pc_, "wmi/root_cimv2.mof", mof); }
    // Rewrites machine.ini, keeping its identity section and replacing earlier faults; the
    // repository is left as it is.
    void Faults(std::string_view ini) {
        net_.WriteFile(pc_, "machine.ini", "[identity]\nos = XP\n" + std::string(ini));
    }

    // Makes a new collector for each call, all sharing collection_, so counts and kept tables
    // carry over between collects.
    PartCollectors Collectors() { return PartCollectors(view_, kNoValue, collection_); }
    // An allFlag of 0 is an ordinary run; kAllRun marks an All run.
    PartValueTable Collect(PartKindId kind, std::int16_t allFlag = 0) {
        return Collectors().Collect(kind, allFlag);
    }
    Rows CollectShown(PartKindId kind) { return Shown(Collect(kind)); }

    // Returns every box text recorded since SetUp, in order. The record is never cleared, so tests
    // compare sizes.
    std::vector<std::string> Boxes() const {
        std::vector<std::string> boxes;
        for (const auto& e : desktop_->Events("msgbox")) boxes.push_back(e.text);
        return boxes;
    }

    plat::testing::ScratchNetwork net_;
    plat::MachinePtr pc_;
    plat::com::Apartment apartment_;
    std::shared_ptr<plat::ui::ScriptedDesktop> desktop_;
    views::TemplateState state_;
    // Built from state_, which must stay declared above it so that it is initialized first.
    views::ViewControlTemplate view_{"KALPieces", state_};
    PartsCollection collection_;
};

}  // namespace kal::parts::testing
