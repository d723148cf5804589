// The provider as the WMI service runs it: loaded from the machine's drive by its class
// identifier, asked through the stand-in's faces, and asked directly for the requests a client
// cannot shape through them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "platform/com/com.h"
#include "platform/devices/devices.h"
#include "platform/testing/scratch.h"
#include "platform/testing/servers.h"
#include "platform/wmi/scripting.h"
#include "platform/wmi/security.h"
#include "platform/wmi/service.h"
#include "platform/wmi/wbemcli.h"

namespace {

using namespace win;

// Runs the provider as the WMI service would, on scratch copies of sample machines. Each test
// first installs the server library onto the machine's drive. It then asks for the provider's
// classes through WMI sessions or the scripting face, or creates the provider object by class
// identifier and calls its async methods directly. Query, Get and Instances connect to root\cimv2
// anew on each call, and Describe flattens each instance in the order Properties gives, so the
// expectations are plain strings. Failures are made by changing the machine's settings, device
// data and files, and each case restores them before the next one runs.
constexpr const char* kServerPath = "C:\\WINDOWS\\system32\\wbem\\KALExtras.dll";
// Provider creates the object by this identifier, so it must name the class that the server's
// factory accepts.
constexpr CLSID kProvider = plat::ConstGuid("{AC3AE1FB-8B6D-4700-8405-8F61908C1F70}");

// RequestsFromTwoThreadsAtOnce cycles through these eight names with % 8 and keeps eight result
// slots, so the count must stay eight.
const char* const kClasses[] = {
    "Kalvorn_DiskDrive", "Kalvorn_CDROMDrive",     "Kalvorn_SystemEventLog",  "Kalvorn_BatteryPack",
    "Kalvorn_LCDPanel",  "Kalvorn_DockingStation", "Kalvorn_ExternalMonitor", "Kalvorn_Bluetooth",
};

// An instance as "Name=value" texts in property order, for the properties given; a null
// property reads "Name=(null)".
std::string Describe(const plat::wmi::Instance& instance, const std::vector<const char*>& names) {
    std::string text;
    for (const char* name : names) {
        const auto* value = instance.Find(name);
        // A space goes before every entry except the first. Each entry makes text non-empty once
        // its "Name=" is appended.
        text += text.empty() ? "" : " ";
        text += std::string(name) + "=";
        // A value that is neither text nor an integer leaves nothing after the equals sign.
        if (!value || value->IsNull())
            text += "(null)";
        else if (const auto* s = value->AsText())
            text += *s;
        else if (auto n = value->AsInt())
            text += std::to_string(*n);
    }
    return text;
}

// The properties each class puts, in its order.
std::vector<const char*> Properties(std::string_view cls) {
    // The class name is case-sensitive here. Any class not listed is described by its Index alone.
    if (cls == "Kalvorn_DiskDrive" || cls == "Kalvorn_CDROMDrive")
        return {"Index", "DeviceID", "DeviceType", "SerialNO", "FirmwareRevision"};
    if (cls == "Kalvorn_DockingStation") return {"Index", "Status", "SerialNO"};
    if (cls == "Kalvorn_ExternalMonitor") return {"Index", "Manufacturer", "Model", "SerialNO"};
    if (cls == "Kalvorn_Bluetooth")
        return {"Index", "Description", "MACAddress", "Manufacturer", "Name"};
    if (cls == "Kalvorn_LCDPanel") return {"Index", "HorizontalResolution", "VerticalResolution"};
    if (cls == "Kalvorn_SystemEventLog") return {"Index", "EventLogType", "EventLogDateTime"};
    if (cls == "Kalvorn_BatteryPack")
        return {"Index",
                "PackType",
                "ModelNumber",
                "SerialNumber",
                "BatteryType",
                "PowerUnit",
                "DesignedCapacity",
                "LatestFullChargedCapacity",
                "BatteryTechnology",
                "DesignedVoltage",
                "BatteryState",
                "BatteryPresentRate",
                "BatteryRemainingCapacity",
                "BatteryPresentVoltage",
                "DesignedCapacityOfWarning",
                "DesignedCapacityOfLow",
                "BatteryCapacityGranulality1",
                "BatteryCapacityGranulality2",
                "OEMInformation"};
    return {"Index"};
}

bool ThreadImpersonating() {
    HANDLE token = nullptr;
    // The call opens a token only when the thread has one of its own, which is when it is
    // impersonating. The tests use this to check that the provider reverted.
    return OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token) != FALSE;
}

class CountingSink final : public plat::ComObject<IWbemObjectSink> {
  public:
    // Indicate adds up the objects delivered across all calls. SetStatus keeps every final result,
    // so the tests can require exactly one.
    HRESULT Indicate(LONG count, IWbemClassObject**) override {
        indicated += count;
        return S_OK;
    }
    HRESULT SetStatus(LONG, HRESULT result, const char*, IWbemClassObject*) override {
        statuses.push_back(result);
        return S_OK;
    }
    int indicated = 0;
    std::vector<HRESULT> statuses;
};

class ExtrasProvider : public ::testing::Test {
  protected:
    void SetUp() override {
        // The sample notebook as it is set up, with the provider on its drive.
        machine_ =
            net_.CopyMachine(plat::testing::SourcePath("samples/network/NB-SALES01"), "NB-SALES01");
        net_.UseMachine("NB-SALES01");
    }
    void Install() {
        ASSERT_EQ(plat::testing::InstallServer(machine_, kServerPath, "libKALExtras.so"), S_OK);
    }

    // The result is ExecQuery's failure if it failed, and otherwise the enumeration's own end
    // status. count receives the number of items either way.
    static HRESULT Query(const char* cls, std::size_t* count = nullptr) {
        plat::wmi::SessionPtr session;
        HRESULT hr = plat::wmi::Session::Connect(".", "root\\cimv2", session);
        if (FAILED(hr)) return hr;
        plat::wmi::EnumResult result;
        hr = session->ExecQuery(std::string("select * from ") + cls, result);
        if (count) *count = result.items.size();
        return FAILED(hr) ? hr : result.end;
    }
    // The described text is filled only when an instance came back, using the class name cut from
    // the path before its first full stop.
    static HRESULT Get(const std::string& path, std::string* described = nullptr) {
        plat::wmi::SessionPtr session;
        HRESULT hr = plat::wmi::Session::Connect(".", "root\\cimv2", session);
        if (FAILED(hr)) return hr;
        plat::wmi::InstancePtr instance;
        plat::wmi::ClassPtr cls;
        hr = session->GetObject(path, instance, cls);
        if (described && instance)
            *described = Describe(*instance, Properties(path.substr(0, path.find('.'))));
        return hr;
    }
    // Every instance of the class, described, as a client's query sees them.
    static std::vector<std::string> Instances(const char* cls) {
        plat::wmi::SessionPtr session;
        EXPECT_EQ(plat::wmi::Session::Connect(".", "root\\cimv2", session), S_OK);
        if (!session) return {};
        plat::wmi::EnumResult result;
        EXPECT_EQ(session->ExecQuery(std::string("select * from ") + cls, result), S_OK) << cls;
        EXPECT_EQ(result.end, S_OK) << cls;
        std::vector<std::string> described;
        for (const auto& item : result.items) described.push_back(Describe(*item, Properties(cls)));
        return described;
    }
    // The desktop sample keeps its system directory under C:\WINNT, so the server is installed
    // there.
    void UseDesktop() {
        machine_ =
            net_.CopyMachine(plat::testing::SourcePath("samples/network/DT-LAB02"), "DT-LAB02");
        net_.UseMachine("DT-LAB02");
        ASSERT_EQ(plat::testing::InstallServer(machine_, "C:\\WINNT\\system32\\wbem\\KALExtras.dll",
                                               "libKALExtras.so"),
                  S_OK);
    }
    // By default the dock library sits in the system directory.
    // DockStatesAndIncompleteDockLibraries passes other libraries and paths.
    void InstallDock(const char* library = "libNUVEDOCK.so",
                     const char* path = "C:\\WINDOWS\\system32\\NUVEDOCK.DLL") {
        ASSERT_EQ(plat::testing::InstallServer(machine_, path, library, false), S_OK);
    }
    // The id and serial written here are what the dock requests report. Id 0 reads as Undocked and
    // id 1 as Docked.
    void SetDock(const char* id, const char* serial) {
        auto file = machine_->DataPath("devices/BEXOG/dock.ini");
        std::ofstream(file) << "[dock]\nid = " << id << "\nserial = " << serial << "\n";
    }

    // A provider object made and initialised as the service makes it.
    ComPtr<IWbemServices> Provider(bool initialise = true) {
        ComPtr<IWbemProviderInit> init;
        EXPECT_EQ(plat::com::CreateInstance(kProvider, init), S_OK);
        if (!init) return {};
        if (initialise) {
            ComPtr<IWbemLocator> locator;
            EXPECT_EQ(plat::com::CreateInstance(CLSID_WbemLocator, locator), S_OK);
            ComPtr<IWbemServices> nspace;
            EXPECT_EQ(locator->ConnectServer("root\\cimv2", nullptr, nullptr, nullptr, 0, nullptr,
                                             nullptr, nspace.GetAddressOf()),
                      S_OK);
            // The sink accepts any status, since only Initialize's return value is checked.
            struct Sink final : plat::ComObject<IWbemProviderInitSink> {
                HRESULT SetStatus(LONG, LONG) override { return S_OK; }
            };
            auto sink = ComPtr<Sink>(new Sink);
            EXPECT_EQ(init->Initialize(nullptr, 0, "root\\cimv2", nullptr, nspace.Get(), nullptr,
                                       sink.Get()),
                      WBEM_S_NO_ERROR);
        }
        ComPtr<IWbemServices> services;
        EXPECT_EQ(init.As(services), S_OK);
        return services;
    }

    plat::testing::ScratchNetwork net_;
    plat::MachinePtr machine_;
    // The apartment is declared last, so it is destroyed first, before the machine and network it
    // ran against.
    plat::com::Apartment apartment_{COINIT_MULTITHREADED};
};

TEST_F(ExtrasProvider, SampleClassesReachTheProviderLoadedByItsClassIdentifier) {
    // Before installation the class identifier reaches no library, so the query fails to load its
    // provider.
    EXPECT_EQ(Query("Kalvorn_BatteryPack"), WBEM_E_PROVIDER_LOAD_FAILURE) << "not installed yet";
    Install();
    EXPECT_EQ(Query("Kalvorn_BatteryPack"), S_OK);

    // The scripting face's answer, as the views walk it.
    auto svc = plat::wmi::GetObject("winmgmts://./root/cimv2");
    Variant set = vb::Invoke(svc, "ExecQuery", DISPATCH_METHOD,
                             {Variant("select * from Kalvorn_CDROMDrive")});
    // The notebook has one CD drive, so the scripting face counts one item.
    EXPECT_EQ(vb::Invoke(set.AsDispatch(), "Count", DISPATCH_PROPERTYGET).AsI4(), 1);
}

// Each class as the views read it on a sample machine: enumerated, then fetched by the keys
// "1" and "1.5" (cut at its full stop) and by the key after the last instance.
struct SampleCase {
    const char* cls;
    std::vector<std::string> instances;
};

void ExpectSampleClasses(std::initializer_list<SampleCase> cases,
                         const std::function<std::vector<std::string>(const char*)>& instances,
                         const std::function<HRESULT(const std::string&, std::string*)>& get) {
    for (const auto& c : cases) {
        EXPECT_EQ(instances(c.cls), c.instances) << c.cls;
        std::string path = std::string(c.cls) + ".Index=";
        for (const char* key : {"\"1\"", "\"1.5\""}) {
            std::string got;
            EXPECT_EQ(get(path + key, &got), c.instances.empty() ? WBEM_E_NOT_FOUND : S_OK)
                << c.cls << key;
            if (!c.instances.empty()) {
                EXPECT_EQ(got, c.instances[0]) << c.cls << key;
            }
        }
        // The key just past the last instance. For one-instance classes this is "2", which still
        // finds the instance, because they answer any key.
        std::string after = "\"" + std::to_string(c.instances.size() + 1) + "\"";
        bool oneInstance = std::string_view(c.cls) == "Kalvorn_DockingStation" ||
                           std::string_view(c.cls) == "Kalvorn_Bluetooth" ||
                           std::string_view(c.cls) == "Kalvorn_LCDPanel";
        // A class with no instances answers every key with WBEM_E_NOT_FOUND, even a one-instance
        // class.
        EXPECT_EQ(get(path + after, nullptr),
                  oneInstance && !c.instances.empty() ? S_OK : WBEM_E_NOT_FOUND)
            << c.cls << after;
    }
}

TEST_F(ExtrasProvider, SampleNotebookDevices) {
    Install();
    // The dock library must be present for the docking-station class to have its instance.
    InstallDock();
    ExpectSampleClasses(
        {
            {"Kalvorn_DiskDrive",
             {"Index=1 DeviceID=ST9160821AS DeviceType=3 SerialNO=5MAC2QTA "
              "FirmwareRevision=3.CLH"}},
            {"Kalvorn_CDROMDrive",
             {"Index=1 DeviceID=TOSHIBA DVD-ROM SD-R2512 DeviceType=2 SerialNO=(null) "
              "FirmwareRevision=1.00"}},
            {"Kalvorn_DockingStation", {"Index=1 Status=Docked SerialNO=3000000123"}},
            {"Kalvorn_ExternalMonitor",
             {"Index=1 Manufacturer=Dell Computer Corporation Model=DELL P2415Q "
              "SerialNO=G3D7F68O0LLB"}},
            {"Kalvorn_Bluetooth",
             {"Index=1 Description= MACAddress=00:0e:9b:c4:12:7a Manufacturer=Kalvorn "
              "Name=Kalvorn Bluetooth Radio"}},
            {"Kalvorn_SystemEventLog",
             {"Index=1 EventLogType=HDD Resume Error EventLogDateTime=2004/1/12 9:15:2",
              "Index=2 EventLogType=Password Error EventLogDateTime=2004/2/3 8:42:37",
              "Index=3 EventLogType=Conventional Memory Resume Error "
              "EventLogDateTime=2004/3/21 17:5:11",
              "Index=4 EventLogType=Password Error EventLogDateTime=2004/4/2 13:30:0",
              "Index=5 EventLogType=Display Card Resume Error "
              "EventLogDateTime=2004/4/28 11:59:48"}},
            // The second bay is empty.
            {"Kalvorn_BatteryPack",
             {"Index=1 PackType=Internal Battery ModelNumber=KB-LI6C4400 SerialNumber=0412-3387 "
              "BatteryType=LION PowerUnit=1 DesignedCapacity=4400 LatestFullChargedCapacity=4000 "
              "BatteryTechnology=1 DesignedVoltage=10800 BatteryState=Charging "
              "BatteryPresentRate=1200 BatteryRemainingCapacity=3200 BatteryPresentVoltage=11400 "
              "DesignedCapacityOfWarning=440 DesignedCapacityOfLow=132 "
              "BatteryCapacityGranulality1=44 BatteryCapacityGranulality2=44 OEMInformation=0"}},
            {"Kalvorn_LCDPanel", {"Index=1 HorizontalResolution=1024 VerticalResolution=768"}},
        },
        Instances, Get);
}

// The firmware's refusals as each of its classes meets them: no instance and no error, except
// an ACPI probe that does not open, which fails the event-log and battery enumerations.
TEST_F(ExtrasProvider, FirmwareThatDoesNotAnswer) {
    Install();
    const std::string acpi = *machine_->HostPath("C:\\WINDOWS\\system32\\drivers\\acpi.sys");
    // kNone stands for a query that ends with S_OK and no instance, and a get that finds nothing.
    constexpr HRESULT kNone = WBEM_S_FALSE;  // the enumeration ends well with no instance
    struct Case {
        const char* what;
        std::function<void(bool spoil)> change;
        HRESULT log, battery, panel;
    } cases[] = {
        {"no firmware-access driver",
         [&](bool spoil) {
             // Each change(true) spoils the firmware path, and change(false) restores it, so each
             // case starts from a whole machine.
             machine_->SetSetting("devices", "BEXOD", spoil ? "absent" : "present");
         },
         kNone, kNone, kNone},
        {"every firmware call failing",
         [&](bool spoil) { machine_->SetSetting("devices.fail", "BEXOD", spoil ? "all" : ""); },
         kNone, kNone, kNone},
        {"no ACPI driver",
         [&](bool spoil) {
             // Recreating the file empty is enough to mend the probe, as the final battery check
             // after each case proves.
             if (spoil)
                 std::filesystem::remove(acpi);
             else
                 std::ofstream{acpi};
         },
         WBEM_E_FAILED, WBEM_E_FAILED, S_OK},
    };
    for (const auto& c : cases) {
        c.change(true);
        const std::pair<const char*, HRESULT> classes[] = {{"Kalvorn_SystemEventLog", c.log},
                                                           {"Kalvorn_BatteryPack", c.battery},
                                                           {"Kalvorn_LCDPanel", c.panel}};
        for (const auto& [cls, expected] : classes) {
            std::size_t count = 0;
            // For the ACPI case the panel still answers, with one instance and S_OK, while the log
            // and battery enumerations fail outright.
            EXPECT_EQ(Query(cls, &count), expected == kNone ? S_OK : expected)
                << c.what << " " << cls;
            EXPECT_EQ(count, expected == S_OK ? 1u : 0u) << c.what << " " << cls;
            EXPECT_EQ(Get(std::string(cls) + ".Index=\"1\""),
                      expected == S_OK ? S_OK : WBEM_E_NOT_FOUND)
                << c.what << " " << cls;
        }
        c.change(false);
        // One battery after mending shows that the change was undone and nothing stayed cached
        // from the spoiled state.
        EXPECT_EQ(Instances("Kalvorn_BatteryPack").size(), 1u) << "mended: " << c.what;
    }
}

// What the firmware's blocks and panel code may hold beyond the sample: a lone second pack, a
// panel code the table does not know, a log of fifteen entries.
TEST_F(ExtrasProvider, FirmwareBlocksBeyondTheSample) {
    Install();
    auto memory = [&](const char* file) {
        return machine_->DataPath(std::string("memory/") + file);
    };
    // Pack 0's bay emptied and its pack moved to the second bay.
    std::ifstream pack0In(memory("F6200.hex"));
    // The memory files hold the blocks as hex text. F6200 is pack 0's block and F6260 the second
    // bay's.
    std::string pack0((std::istreambuf_iterator<char>(pack0In)), {});
    pack0In.close();
    // The copy starts at the first occurrence of that byte pair. If the pair were absent, substr
    // would throw std::out_of_range.
    std::ofstream(memory("F6260.hex")) << pack0.substr(pack0.find("4B 42"));
    {
        std::ofstream empty(memory("F6200.hex"));
        // 91 zero bytes leave an empty serial, so pack 0 counts as absent.
        for (int i = 0; i < 91; ++i) empty << "00 ";
    }
    auto packs = Instances("Kalvorn_BatteryPack");
    ASSERT_EQ(packs.size(), 1u);
    // Index counts the packs found, not the bays, so the lone second-bay pack is number 1 and
    // index 2 is not found.
    EXPECT_EQ(packs[0].substr(0, packs[0].find(" ModelNumber")), "Index=1 PackType=Second Battery");
    EXPECT_EQ(Get("Kalvorn_BatteryPack.Index=\"2\""), WBEM_E_NOT_FOUND);

    // The value written gives a panel code the table lacks, so the panel still appears, with both
    // resolutions 0.
    std::ofstream(machine_->DataPath("devices/firmware.ini")) << "[values]\n0x11 = 0x0800\n";
    EXPECT_EQ(Instances("Kalvorn_LCDPanel"),
              std::vector<std::string>{"Index=1 HorizontalResolution=0 VerticalResolution=0"});

    {
        std::ofstream full(memory("F6300.hex"));
        // Sixteen entries are written, none starting with zero, but only the first fifteen fit the
        // block that is read.
        for (int i = 0; i < 16; ++i) full << "F8 00 04 01 12 09 15 02\n";
    }
    auto log = Instances("Kalvorn_SystemEventLog");
    ASSERT_EQ(log.size(), 15u);
    EXPECT_EQ(log[14],
              "Index=15 EventLogType=PnP-RAM Resume Error EventLogDateTime=2004/1/12 9:15:2");
    std::string got;
    EXPECT_EQ(Get("Kalvorn_SystemEventLog.Index=\"15\"", &got), S_OK);
    EXPECT_EQ(got, log[14]);
    // Index 16 is past the fifteen records, so the get fails.
    EXPECT_EQ(Get("Kalvorn_SystemEventLog.Index=\"16\""), WBEM_E_NOT_FOUND);
}

// The desktop's two IDE disks as they answer their identify requests.
constexpr const char* kSamsungDisk =
    "Index=1 DeviceID=SAMSUNG HD501LJ DeviceType=3 SerialNO=S0MUJ1NQ110060       "
    "FirmwareRevision=CR100-12";
constexpr const char* kWdcDisk =
    "Index=2 DeviceID=WDC WD5000AAKS-00TMA0 DeviceType=3 "
    "SerialNO=WD-WCAPW0493929 FirmwareRevision=12.01C01";

// A disk that cannot be opened or identified keeps no serial number or revision; the disks
// after it are still asked.
TEST_F(ExtrasProvider, DisksThatDoNotAnswerTheirIdentifyRequest) {
    UseDesktop();
    struct Case {
        const char* section;
        const char* value;
        const char* mended;
        const char* firstDisk;
    } cases[] = {
        // The client may not open the drive: the inventory cannot tell its kind either.
        {"devices", "denied", "present",
         "Index=1 DeviceID=SAMSUNG HD501LJ DeviceType=0 SerialNO=(null) "
         "FirmwareRevision=(null)"},
        // The identify request gets no reply.
        {"devices.fail", "0x0007C088", "",
         "Index=1 DeviceID=SAMSUNG HD501LJ DeviceType=3 SerialNO=(null) "
         "FirmwareRevision=(null)"},
    };
    for (const auto& c : cases) {
        machine_->SetSetting(c.section, "PhysicalDrive0", c.value);
        EXPECT_EQ(Instances("Kalvorn_DiskDrive"), (std::vector<std::string>{c.firstDisk, kWdcDisk}))
            << c.section;
        machine_->SetSetting(c.section, "PhysicalDrive0", c.mended);
    }
    // With the drive mended, both disks answer in full again.
    EXPECT_EQ(Instances("Kalvorn_DiskDrive"), (std::vector<std::string>{kSamsungDisk, kWdcDisk}));
}

TEST_F(ExtrasProvider, SampleDesktopDevices) {
    UseDesktop();
    ExpectSampleClasses(
        {
            {"Kalvorn_DiskDrive", {kSamsungDisk, kWdcDisk}},
            {"Kalvorn_CDROMDrive",
             {"Index=1 DeviceID=LITE-ON LTR-52246S DeviceType=2 SerialNO=(null) "
              "FirmwareRevision=6S0F",
              "Index=2 DeviceID=HL-DT-ST DVD-ROM GDR8163B DeviceType=2 SerialNO=(null) "
              "FirmwareRevision=0L23"}},
            {"Kalvorn_ExternalMonitor",
             {"Index=1 Manufacturer=Hewlett-Packard Company Model=HP LP2275w "
              "SerialNO=CNC8250GSS",
              "Index=2 Manufacturer=Dell Computer Corporation Model=DELL 2408WFP "
              "SerialNO=G283H8BI21MS"}},
            // No dock device, no Bluetooth driver, no firmware-access driver.
            {"Kalvorn_DockingStation", {}},
            {"Kalvorn_Bluetooth", {}},
            {"Kalvorn_BatteryPack", {}},
            {"Kalvorn_SystemEventLog", {}},
            {"Kalvorn_LCDPanel", {}},
        },
        Instances, Get);
}

TEST_F(ExtrasProvider, DockStatesAndIncompleteDockLibraries) {
    Install();
    // A dock that is not in use, and one whose serial needs all 32 bits: both requests give the
    // serial unsigned.
    InstallDock();
    SetDock("0", "77");
    // An undocked station reports a null serial, whatever serial the dock holds.
    EXPECT_EQ(Instances("Kalvorn_DockingStation"),
              std::vector<std::string>{"Index=1 Status=Undocked SerialNO=(null)"});
    // 4294967295 is 2^32 - 1. It must print unsigned rather than as -1.
    SetDock("1", "4294967295");
    std::string got;
    // Key 9 still finds the station, because the one-instance classes answer any key.
    EXPECT_EQ(Get("Kalvorn_DockingStation.Index=\"9\"", &got), S_OK);
    EXPECT_EQ(got, "Index=1 Status=Docked SerialNO=4294967295");
    EXPECT_EQ(Instances("Kalvorn_DockingStation"), std::vector<std::string>{got});

    // A library of that name without the dock entries is no dock library.
    std::filesystem::remove(*machine_->HostPath("C:\\WINDOWS\\system32\\NUVEDOCK.DLL"));
    // A different library installed under the dock library's name yields no station and no error.
    InstallDock("libKALHoldings.so");
    EXPECT_TRUE(Instances("Kalvorn_DockingStation").empty());
    EXPECT_EQ(Get("Kalvorn_DockingStation.Index=\"1\""), WBEM_E_NOT_FOUND);

    // Only the system directory's library is taken.
    std::filesystem::remove(*machine_->HostPath("C:\\WINDOWS\\system32\\NUVEDOCK.DLL"));
    // A dock library outside the system directory is not loaded.
    InstallDock("libNUVEDOCK.so", "C:\\NUVEDOCK.DLL");
    EXPECT_TRUE(Instances("Kalvorn_DockingStation").empty());

    // The dock device released whatever the request found: it opens again at once.
    HANDLE device = CreateFile("\\\\.\\BEXOG", 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(device, INVALID_HANDLE_VALUE);
    if (device != INVALID_HANDLE_VALUE) CloseHandle(device);
}

TEST_F(ExtrasProvider, AClientThatAllowsOnlyIdentificationIsRefused) {
    Install();
    ComPtr<IWbemLocator> locator;
    ASSERT_EQ(plat::com::CreateInstance(CLSID_WbemLocator, locator), S_OK);
    ComPtr<IWbemServices> com;
    ASSERT_EQ(locator->ConnectServer("root\\cimv2", nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                     com.GetAddressOf()),
              S_OK);
    struct Case {
        DWORD level;
        HRESULT enumeration;
        HRESULT get;
    } cases[] = {
        {RPC_C_IMP_LEVEL_IDENTIFY, WBEM_E_ACCESS_DENIED, WBEM_E_ACCESS_DENIED},
        {RPC_C_IMP_LEVEL_IMPERSONATE, S_OK, S_OK},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(CoSetProxyBlanket(com.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                                    RPC_C_AUTHN_LEVEL_CALL, c.level, nullptr, EOAC_NONE),
                  S_OK);
        ComPtr<IEnumWbemClassObject> en;
        HRESULT hr = com->CreateInstanceEnum("Kalvorn_DiskDrive", 0, nullptr, en.GetAddressOf());
        if (SUCCEEDED(hr)) {
            IWbemClassObject* object = nullptr;
            ULONG got = 0;
            hr = en->Next(WBEM_INFINITE, 1, &object, &got);
            // WBEM_S_FALSE means fewer objects than asked for, which still counts as a successful
            // enumeration.
            if (hr == WBEM_S_FALSE) hr = S_OK;
            if (object) object->Release();
        }
        // At identify level both the enumeration and the get are refused with
        // WBEM_E_ACCESS_DENIED. At impersonate level both succeed.
        EXPECT_EQ(hr, c.enumeration) << c.level;
        ComPtr<IWbemClassObject> object;
        EXPECT_EQ(com->GetObject("Kalvorn_DiskDrive.Index=\"1\"", 0, nullptr, object.GetAddressOf(),
                                 nullptr),
                  c.get)
            << c.level;
    }
}

TEST_F(ExtrasProvider, RequestsFromTwoThreadsAtOnce) {
    Install();
    InstallDock();
    // What one thread alone reads of each class.
    std::vector<std::string> alone[8];
    for (int c = 0; c < 8; ++c) alone[c] = Instances(kClasses[c]);
    auto run = [&](int seed, std::vector<std::pair<int, std::vector<std::string>>>& results) {
        // Each thread needs its own machine scope and its own multithreaded apartment to reach the
        // provider.
        plat::MachineScope scope(machine_);
        plat::com::Apartment apartment(COINIT_MULTITHREADED);
        for (int i = 0; i < 40; ++i) {
            // Seeds 0 and 3 keep the two threads on different classes at the same step.
            int c = (seed + i) % 8;
            results.emplace_back(c, Instances(kClasses[c]));
            std::string got;
            if (Get(std::string(kClasses[c]) + ".Index=\"1\"", &got) == S_OK)
                results.emplace_back(c, std::vector<std::string>{got});
            else
                results.emplace_back(c, std::vector<std::string>{});
        }
    };
    std::vector<std::pair<int, std::vector<std::string>>> a, b;
    std::thread first(run, 0, std::ref(a)), second(run, 3, std::ref(b));
    first.join();
    second.join();
    for (auto* results : {&a, &b}) {
        ASSERT_EQ(results->size(), 80u);
        for (std::size_t i = 0; i < results->size(); ++i) {
            const auto& [c, got] = (*results)[i];
            auto expected = alone[c];
            // Odd positions hold get results, which carry only the first instance, so the
            // expectation is cut to one. A failed get gives an empty list, as does an empty class.
            if (i % 2 == 1 && expected.size() > 1) expected.resize(1);
            EXPECT_EQ(got, expected) << kClasses[c] << " " << i;
        }
    }
}

TEST_F(ExtrasProvider, EnumerationOfUnknownClassesAndMissingArguments) {
    Install();
    // The direct calls below run as a client at impersonate level, the level the refused-client
    // test accepts.
    plat::wmi::ClientCall client(RPC_C_IMP_LEVEL_IMPERSONATE);
    ComPtr<IWbemServices> provider = Provider();
    ASSERT_TRUE(provider);
    // The provider compares class names case-sensitively. Wrong case, a foreign class and the
    // empty name all finish with no objects and a single WBEM_S_NO_ERROR status.
    for (const char* cls : {"kalvorn_diskdrive", "KALVORN_BATTERYPACK", "Win32_DiskDrive", ""}) {
        auto sink = ComPtr<CountingSink>(new CountingSink);
        EXPECT_EQ(provider->CreateInstanceEnumAsync(cls, 0, nullptr, sink.Get()), WBEM_S_NO_ERROR);
        EXPECT_EQ(sink->indicated, 0) << cls;
        EXPECT_EQ(sink->statuses, std::vector<HRESULT>{WBEM_S_NO_ERROR}) << cls;
        EXPECT_FALSE(ThreadImpersonating()) << "reverted after " << cls;
    }
    // A null sink is rejected before any work is done.
    EXPECT_EQ(provider->CreateInstanceEnumAsync("Kalvorn_DiskDrive", 0, nullptr, nullptr),
              WBEM_E_INVALID_PARAMETER);

    ComPtr<IWbemServices> uninitialised = Provider(false);
    auto sink = ComPtr<CountingSink>(new CountingSink);
    EXPECT_EQ(uninitialised->CreateInstanceEnumAsync("Kalvorn_DiskDrive", 0, nullptr, sink.Get()),
              WBEM_E_INVALID_PARAMETER);
    EXPECT_EQ(
        uninitialised->GetObjectAsync("Kalvorn_DiskDrive.Index=\"1\"", 0, nullptr, sink.Get()),
        WBEM_E_INVALID_PARAMETER);
    // Rejected calls never reach the sink, so no status is recorded.
    EXPECT_TRUE(sink->statuses.empty());
}

TEST_F(ExtrasProvider, RetrievalOfPathsItCannotServe) {
    Install();
    plat::wmi::ClientCall client(RPC_C_IMP_LEVEL_IMPERSONATE);
    ComPtr<IWbemServices> provider = Provider();
    ASSERT_TRUE(provider);
    std::string tooLong = "Kalvorn_LCDPanel.Index=\"" + std::string(300, '1') + "\"";
    // The paths are an unquoted key, a single-quoted key, a class in the wrong case, a foreign
    // class, an empty path and a 300-digit key. Each must fail both in its return value and in its
    // sole status.
    for (std::string path :
         {std::string("Kalvorn_LCDPanel.Index=7"), std::string("Kalvorn_LCDPanel.Index='7'"),
          std::string("kalvorn_lcdpanel.Index=\"1\""),
          std::string("Win32_DiskDrive.DeviceID=\"1\""), std::string(""), tooLong}) {
        auto sink = ComPtr<CountingSink>(new CountingSink);
        EXPECT_EQ(provider->GetObjectAsync(path.c_str(), 0, nullptr, sink.Get()), WBEM_E_NOT_FOUND)
            << path;
        EXPECT_EQ(sink->indicated, 0) << path;
        EXPECT_EQ(sink->statuses, std::vector<HRESULT>{WBEM_E_NOT_FOUND}) << path;
        EXPECT_FALSE(ThreadImpersonating()) << "reverted after " << path;
    }
    // The panel is fetched whatever its key.
    auto panel = ComPtr<CountingSink>(new CountingSink);
    // Key 7 is past any panel index, yet the panel is found, because the panel class ignores its
    // key.
    EXPECT_EQ(provider->GetObjectAsync("Kalvorn_LCDPanel.Index=\"7\"", 0, nullptr, panel.Get()),
              WBEM_S_NO_ERROR);
    EXPECT_EQ(panel->indicated, 1);

    auto sink = ComPtr<CountingSink>(new CountingSink);
    // A null path or a null sink returns WBEM_E_INVALID_PARAMETER without reporting a status.
    EXPECT_EQ(provider->GetObjectAsync(nullptr, 0, nullptr, sink.Get()), WBEM_E_INVALID_PARAMETER);
    EXPECT_EQ(provider->GetObjectAsync("Kalvorn_LCDPanel.Index=\"1\"", 0, nullptr, nullptr),
              WBEM_E_INVALID_PARAMETER);
    EXPECT_TRUE(sink->statuses.empty());
}

}  // namespace
