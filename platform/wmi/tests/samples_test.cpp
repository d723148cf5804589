/*
 * Checks the shipped sample network, copied fresh into a scratch network for each test, through
 * sessions opened from ADMIN-CON. It confirms that every class the views read has instances on
 * both sample machines. It also confirms that each machine's raw SMBIOS table agrees with its DMTF
 * memory and cache classes, and that the notebook's firmware battery block in physical memory
 * agrees with both battery classes. The remaining tests check that option-device classes are
 * registered to one provider CLSID and that the wmic tool prints a list in Windows' format.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include "platform/devices/memory.h"
#include "platform/testing/scratch.h"
#include "platform/wmi/service.h"
#include "platform/wmi/wbem_errors.h"

namespace plat::wmi {
namespace {

using namespace win;

class SampleNetwork : public ::testing::Test {
  protected:
    // Each test works on its own copy, so writes never reach the source samples.
    void SetUp() override { net_.CopyNetwork(testing::SourcePath("samples/network")); }
    SessionPtr Connect(const char* machine, const char* ns = "root\\cimv2") {
        // Connections always start from ADMIN-CON, so every target machine is reached remotely.
        net_.UseMachine("ADMIN-CON");
        SessionPtr s;
        EXPECT_EQ(Session::Connect(machine, ns, s), S_OK) << machine << " " << ns;
        return s;
    }
    // Also expects the enumeration to end with S_OK, so a result cut short by a fault fails the
    // count.
    std::size_t Count(const SessionPtr& s, const std::string& cls) {
        EnumResult r;
        EXPECT_EQ(s->ExecQuery("select * from " + cls, r), S_OK) << cls;
        EXPECT_EQ(r.end, S_OK) << cls;
        return r.items.size();
    }
    testing::ScratchNetwork net_;
};

TEST_F(SampleNetwork, EveryGroupTheViewsReadHasInstances) {
    const char* classes[] = {"DMTF_ComponentID",
                             "DMTF_DISKS",
                             "DMTF_GeneralInformation",
                             "Win32_Keyboard",
                             "Win32_OperatingSystem",
                             "DMTF_PhysicalContainerGlobalTable",
                             "DMTF_Processor",
                             "DMTF_SystemBIOS",
                             "DMTF_SystemCache",
                             "DMTF_SystemSlot",
                             "Win32_VideoController",
                             "DMTF_MemoryDevice",
                             "DMTF_MemoryArrayMappedAddress",
                             "DMTF_MemoryDeviceMappedAddress",
                             "DMTF_PhysicalMemoryArray",
                             "Win32_NetworkAdapter",
                             "DMTF_PointingDevice",
                             "DMTF_DynamicStates",
                             "DMTF_SystemMemorySettings",
                             "DMTF_ParallelPorts",
                             "DMTF_SerialPorts",
                             "CIM_Processor",
                             "Win32_DiskDrive",
                             "Win32_CDROMDrive",
                             "Win32_VideoConfiguration",
                             "Win32_ComputerSystem",
                             "Kalvorn_OwnerString",
                             "Kalvorn_DriverInf",
                             "Kalvorn_SoftwareInf",
                             "Win32_PointingDevice"};
    for (const char* machine : {"NB-SALES01", "DT-LAB02"}) {
        auto s = Connect(machine);
        for (const char* cls : classes) EXPECT_GT(Count(s, cls), 0u) << machine << " " << cls;
        InstancePtr out;
        // The static MachineType method must answer on both machines.
        ASSERT_EQ(s->ExecMethod("Kalvorn_HWCheck", "MachineType", nullptr, out), S_OK);
        auto w = Connect(machine, "root\\WMI");
        EXPECT_EQ(Count(w, "MSSmbios_RawSMBiosTables"), 1u);
        EXPECT_GT(Count(w, "MSStorageDriver_FailurePredictStatus"), 0u);
    }
    // The notebook's multi-instance paths: two memory devices in one array, a battery, a Null.
    auto nb = Connect("NB-SALES01");
    EXPECT_EQ(Count(nb, "DMTF_MemoryDevice"), 2u);
    EXPECT_EQ(Count(nb, "DMTF_PortableBattery"), 1u);
    InstancePtr inst;
    ClassPtr cls;
    ASSERT_EQ(nb->GetObject("DMTF_PhysicalContainerGlobalTable='1'", inst, cls), S_OK);
    // The notebook's container table leaves AssetTag as a MOF Null, which reads as null, not empty
    // text.
    EXPECT_TRUE(inst->Find("AssetTag")->IsNull());
    ASSERT_EQ(nb->GetObject("DMTF_MemoryDevice='2'", inst, cls), S_OK);
    EXPECT_EQ(*inst->Find("DeviceLocator")->AsText(), "DIMM 1");
}

// A machine's raw SMBIOS table and its DMTF classes describe the same memory and caches.
TEST_F(SampleNetwork, TheRawTableAgreesWithTheDmtfClasses) {
    for (const char* machine : {"NB-SALES01", "DT-LAB02"}) {
        SCOPED_TRACE(machine);
        // Reads the file in the source samples, so the classes are compared against the shipped
        // table itself.
        std::ifstream in(testing::SourcePath("samples/network") / machine / "wmi/smbios.bin",
                         std::ios::binary);
        std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The table starts after an 8-byte header, so anything shorter holds no structures.
        ASSERT_GT(raw.size(), 8u);
        auto byte = [&](std::size_t at) { return static_cast<unsigned char>(raw.at(at)); };
        // Little-endian 16-bit read.
        auto word = [&](std::size_t at) { return byte(at) | byte(at + 1) << 8; };
        std::vector<std::int64_t> memoryTypes, typeDetails, cacheSizes;
        std::map<int, int> cacheLevels;  // handle: level (1 for L1)
        std::vector<int> processorCaches;
        // Walks SMBIOS structures from offset 8 until type 127 (end of table) or until fewer than
        // 4 bytes remain. Byte 0 is the type and byte 1 the formatted length.
        for (std::size_t at = 8; at + 4 <= raw.size() && byte(at) != 127;) {
            std::size_t length = byte(at + 1);
            // Type 17, memory device: byte 0x12 is the memory type and word 0x13 the type-detail
            // flags. countr_zero keeps the index of the lowest set bit (0x0080 gives 7), which is
            // what the class's TypeDetail must equal.
            if (byte(at) == 17) {
                memoryTypes.push_back(byte(at + 0x12));
                typeDetails.push_back(std::countr_zero(static_cast<unsigned>(word(at + 0x13))));
            } else if (byte(at) == 7) {
                // Type 7, cache: the low three bits of the configuration word are the level minus
                // one, so 0 becomes 1 for L1. Bit 15 of the installed-size word, the granularity,
                // is masked off the size.
                cacheLevels[word(at + 2)] = (word(at + 5) & 7) + 1;
                cacheSizes.push_back(word(at + 9) & 0x7FFF);
            } else if (byte(at) == 4) {
                // Type 4, processor: the L1 and L2 cache handles. Should there be more than one
                // processor structure, the last one read wins.
                processorCaches = {word(at + 0x1A), word(at + 0x1C)};
            }
            // The string area always ends in two NULs, even when there are no strings, so the
            // search starts past the formatted area and the next structure begins after them.
            std::size_t end = raw.find(std::string("\0\0", 2), at + length);
            ASSERT_NE(end, std::string::npos) << "a structure without its end at " << at;
            at = end + 2;
        }
        ASSERT_EQ(processorCaches.size(), 2u);
        EXPECT_EQ(cacheLevels[processorCaches[0]], 1);
        EXPECT_EQ(cacheLevels[processorCaches[1]], 2);

        auto s = Connect(machine);
        auto values = [&](const char* cls, const char* property) {
            EnumResult r;
            EXPECT_EQ(s->ExecQuery(std::string("select * from ") + cls, r), S_OK);
            std::vector<std::int64_t> all;
            // value() throws when the property is not an integer, which fails the test instead of
            // comparing a default.
            for (const auto& inst : r.items) all.push_back(inst->Find(property)->AsInt().value());
            return all;
        };
        EXPECT_EQ(values("DMTF_MemoryDevice", "MemoryType"), memoryTypes);
        EXPECT_EQ(values("DMTF_MemoryDevice", "TypeDetail"), typeDetails);
        EXPECT_EQ(values("DMTF_SystemCache", "SystemCacheSize"), cacheSizes);
    }
}

// The notebook has one battery: the firmware's block (capacities in mAh, power unit 1) and the
// classes (in mWh) describe the same pack.
TEST_F(SampleNetwork, TheFirmwareBatteryAgreesWithTheClasses) {
    // The first byte says which packs are present, and pack 0's block follows in the remaining 90
    // bytes.
    std::array<std::uint8_t, 91> memory{};  // which packs are present, then pack 0's block
    ASSERT_TRUE(devices::ReadPhysicalMemory(*net_.UseMachine("NB-SALES01"), 0xF6200, memory));
    ASSERT_EQ(memory[0], 2) << "pack 0 alone";
    const std::uint8_t* block = memory.data() + 1;
    auto text = [&](std::size_t at, std::size_t size) {
        const char* start = reinterpret_cast<const char*>(block + at);
        // strnlen stops at the field width, so a field filled to its end without a NUL is still
        // read correctly.
        return std::string(start, strnlen(start, size));
    };
    auto dword = [&](std::size_t at) -> std::int64_t {
        // The top byte is widened first so that shifting it by 24 cannot overflow int.
        return block[at] | block[at + 1] << 8 | block[at + 2] << 16 |
               std::int64_t{block[at + 3]} << 24;
    };
    ASSERT_EQ(dword(33), 1) << "power unit: mA";
    const std::int64_t millivolts = dword(49);
    // Converts a mAh figure to mWh at the design voltage; for example, 2000 mAh at 11100 mV gives
    // 2000 * 11100 / 1000 = 22200 mWh.
    auto milliwattHours = [&](std::size_t at) { return dword(at) * millivolts / 1000; };

    auto s = Connect("NB-SALES01");
    auto one = [&](const char* cls) {
        EnumResult r;
        EXPECT_EQ(s->ExecQuery(std::string("select * from ") + cls, r), S_OK);
        EXPECT_EQ(r.items.size(), 1u) << cls;
        // Returns null when the class has no instance, so the ASSERT below stops the test before
        // any dereference.
        return r.items.empty() ? nullptr : r.items[0];
    };
    auto dmtf = one("DMTF_PortableBattery");
    auto win32 = one("Win32_PortableBattery");
    ASSERT_TRUE(dmtf && win32);
    auto textOf = [](const auto& inst, const char* name) { return *inst->Find(name)->AsText(); };
    auto intOf = [](const auto& inst, const char* name) { return *inst->Find(name)->AsInt(); };
    EXPECT_EQ(textOf(dmtf, "PortableBatterySerialNumber"), text(13, 11));
    EXPECT_EQ(textOf(dmtf, "PortableBatteryDeviceName"), text(0, 13));
    EXPECT_EQ(textOf(win32, "Name"), text(0, 13));
    EXPECT_EQ(intOf(dmtf, "PortableBatteryDesignVoltage"), millivolts);
    EXPECT_EQ(intOf(win32, "DesignVoltage"), millivolts);
    EXPECT_EQ(intOf(dmtf, "PortableBatteryDesignCapacity"), milliwattHours(37));
    EXPECT_EQ(intOf(win32, "DesignCapacity"), milliwattHours(37));
    EXPECT_EQ(intOf(dmtf, "FullChargeCapacity"), milliwattHours(41));
    EXPECT_EQ(intOf(dmtf, "RemainingCapacity"), milliwattHours(61));
}

TEST_F(SampleNetwork, OptionDevicesAreRegisteredForTheirProvider) {
    auto s = Connect("NB-SALES01");
    // Opens NB-SALES01's cimv2 data directly, bypassing the session, to read class definitions and
    // provider registrations.
    NamespacePtr data = OpenNamespace(*s->Target(), "root\\cimv2");
    for (const char* c : {"Kalvorn_DiskDrive", "Kalvorn_CDROMDrive", "Kalvorn_SystemEventLog",
                          "Kalvorn_BatteryPack", "Kalvorn_LCDPanel", "Kalvorn_DockingStation",
                          "Kalvorn_ExternalMonitor", "Kalvorn_Bluetooth"}) {
        ClassPtr cls = data->FindClass(c);
        ASSERT_TRUE(cls) << c;
        EXPECT_EQ(ProviderClsid(*data, *cls), "{AC3AE1FB-8B6D-4700-8405-8F61908C1F70}") << c;
        // Each class must have an Index property, and its first property must be a key.
        EXPECT_TRUE(cls->PropertyIndex("Index") >= 0 && cls->properties[0].key) << c;
    }
}

TEST_F(SampleNetwork, WmicListsAMachineAsWindowsDoes) {
    // The wmic binary is optional in the build.
    if (!fs::exists(testing::BinPath("wmic"))) GTEST_SKIP() << "wmic is not built";
    // KAL_MACHINE points the tool at ADMIN-CON's directory, so it runs as that machine and queries
    // NB-SALES01 remotely.
    std::string cmd = "KAL_MACHINE='" + (net_.Root() / "ADMIN-CON").string() + "' '" +
                      testing::BinPath("wmic").string() +
                      "' /node:NB-SALES01 path DMTF_MemoryDevice get Size,Index /format:list 2>&1";
    // 2>&1 puts any error text into the compared output.
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_TRUE(p);
    std::string out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    EXPECT_EQ(::pclose(p), 0);
    // List format: a blank line before each instance and one at the end. Properties come out
    // sorted by name, Index before Size, regardless of the order requested.
    EXPECT_EQ(out, "\nIndex=1\nSize=262144\n\nIndex=2\nSize=262144\n\n");
}

}  // namespace
}  // namespace plat::wmi
