/*
 * Tests the WMI repository emulation, which answers queries, object gets, method calls, writes and
 * class deletions from MOF text files kept per machine and namespace (wmi/root_cimv2.mof,
 * wmi/root_WMI.mof). The fixture builds a two-machine scratch network: NB has a cimv2 and a WMI
 * namespace, and DT has cimv2 only. NB is made the current machine, so "." connects to it. Each
 * request reads the machine's settings afresh, so faults, denials and reachability set in sections
 * such as wmi.fail, wmi.deny, wmi.missing and network take effect at the next call. PutInstance
 * and DeleteClass rewrite the MOF text, and method calls and puts are recorded in the machine's
 * journal.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>
#include <tuple>

#include "platform/testing/scratch.h"
#include "platform/wmi/service.h"
#include "platform/wmi/wbem_errors.h"

namespace plat::wmi {
namespace {

using namespace win;

// NB's cimv2 namespace. Win32_Processor derives from CIM_Processor. The association class links an
// adapter to a driver through object-path texts. Each Kalvorn_HWCheck method with an Answer
// qualifier returns that number as ReturnValue, and Unanswered has none. The "// the processors"
// and "// kept comment" lines are what the write-back test looks for afterwards.
const char kCimv2[] = R"(#pragma namespace("\\\\.\\root\\cimv2")
class CIM_Processor { [key] string DeviceID; string Name; };
class Win32_Processor : CIM_Processor { uint32 MaxClockSpeed; };
class Kalvorn_OwnerString { [key] string Index; string OwnerString; };
class Win32_NetworkAdapter { [key] string DeviceID; string MACAddress; };
class Win32_NetworkAdapterConfiguration { [key] uint32 Index; string IPAddress[]; };
class Win32_SystemDriver { [key] string Name; string Description; };
[Association] class Win32_SystemDriverPNPEntity {
    [key] Win32_NetworkAdapter ref Antecedent;
    [key] Win32_SystemDriver ref Dependent;
};
class Kalvorn_HWCheck {
    [Static, Answer(30)] uint32 MachineType();
    [Static, Answer(2)] uint32 KVOSupport();
    [Static] uint32 Unanswered();
};

// the processors
instance of Win32_Processor { DeviceID = "CPU0"; Name = "first"; MaxClockSpeed = 1600; };
instance of Win32_Processor { DeviceID = "CPU1"; Name = "second"; };
instance of CIM_Processor { DeviceID = "CPU9"; Name = "base"; };
instance of Kalvorn_OwnerString { Index = "1"; OwnerString = "Sales floor"; };   // kept comment
instance of Win32_NetworkAdapter { DeviceID = "1"; MACAddress = "00:0A:E4:11:22:33"; };
instance of Win32_NetworkAdapter { DeviceID = "2"; };
instance of Win32_NetworkAdapterConfiguration { Index = 7; IPAddress = {"192.168.1.20", "10.0.0.1"}; };
instance of Win32_SystemDriver { Name = "E100B"; Description = "Intel PRO/100"; };
instance of Win32_SystemDriverPNPEntity {
    Antecedent = "\\\\NB\\root\\cimv2:Win32_NetworkAdapter.DeviceID=\"1\"";
    Dependent = "Win32_SystemDriver.Name=\"E100B\"";
};
)";

// NB's root\WMI namespace declares only the raw SMBIOS class and no instances; the raw SMBIOS test
// supplies its data by copying a table into the machine's wmi/smbios.bin.
const char kWmi[] = R"(class MSSmbios_RawSMBiosTables {
    [key] string InstanceName; boolean Active; uint8 Used20CallingMethod; uint8 SmbiosMajorVersion;
    uint8 SmbiosMinorVersion; uint8 DmiRevision; uint32 Size; uint8 SMBiosData[];
};
)";

// Reads the whole file as bytes, so the test can search the rewritten MOF text or print it when a
// reload fails.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives one entry per item, in enumeration order, and writes "<null>" where the property is absent
// or not text, so a missing value shows up as a mismatch in the compared vector instead of a
// crash.
std::vector<std::string> Names(const EnumResult& r, const char* prop) {
    std::vector<std::string> out;
    for (const auto& i : r.items) {
        const Value* v = i->Find(prop);
        out.push_back(v && v->AsText() ? *v->AsText() : "<null>");
    }
    return out;
}

class WmiRepository : public ::testing::Test {
  protected:
    void SetUp() override {
        nb_ = net_.AddMachine("NB", "XP");
        net_.WriteFile(nb_, "wmi/root_cimv2.mof", kCimv2);
        net_.WriteFile(nb_, "wmi/root_WMI.mof", kWmi);
        dt_ = net_.AddMachine("DT", "2000");
        // DT gets a cimv2 file with one keyed class and no root_WMI.mof, so connecting DT to
        // root\WMI fails with WBEM_E_INVALID_NAMESPACE.
        net_.WriteFile(dt_, "wmi/root_cimv2.mof",
                       "class Win32_Processor { [key] string DeviceID; };\n");
        // Makes NB the local machine, so "." and "NB" resolve to it and are not remote.
        net_.UseMachine("NB");
    }
    // A failed connect is recorded as a test failure, and the returned session is then empty.
    SessionPtr Connect(const char* server = ".", const char* ns = "root\\cimv2") {
        SessionPtr s;
        EXPECT_EQ(Session::Connect(server, ns, s), S_OK);
        return s;
    }

    testing::ScratchNetwork net_;
    MachinePtr nb_, dt_;
};

TEST_F(WmiRepository, EnumeratesDeclaredOrderWithDerivedClassesAndAnyCase) {
    auto s = Connect();
    EnumResult r;
    // The class name matches in any case. A base class enumerates its own instances first and then
    // those of derived classes: CPU9 (CIM_Processor) comes before CPU0 and CPU1, even though it is
    // declared after them.
    ASSERT_EQ(s->ExecQuery("select * from cim_processor", r), S_OK);
    EXPECT_EQ(r.end, S_OK);
    EXPECT_EQ(Names(r, "DeviceID"), (std::vector<std::string>{"CPU9", "CPU0", "CPU1"}));
    // An instance found through its base class still reports its most derived class.
    EXPECT_EQ(r.items[1]->Class()->name, "Win32_Processor");
    EnumResult again;
    ASSERT_EQ(s->ExecQuery("SELECT * FROM WIN32_PROCESSOR", again), S_OK);
    EXPECT_EQ(Names(again, "DeviceID"), (std::vector<std::string>{"CPU0", "CPU1"}));
    // CPU1 never sets MaxClockSpeed, so the value is null, not zero, while property lookup ignores
    // case.
    EXPECT_TRUE(again.items[1]->Find("MaxClockSpeed")->IsNull());
    EXPECT_EQ(again.items[0]->Find("maxclockspeed")->AsInt(), 1600);
    EXPECT_EQ(s->ExecQuery("select * from Win32_Nothing", r), WBEM_E_INVALID_CLASS);
    // Only "select *" is accepted; a property list is refused as an invalid query.
    EXPECT_EQ(s->ExecQuery("select Name from Win32_Processor", r), WBEM_E_INVALID_QUERY);
}

TEST_F(WmiRepository, ConnectsByMachineNameAndRefusesWhatCannotBeReached) {
    // A leading pair of backslashes and the letter case of the machine name are ignored; any name
    // other than the current machine gives a remote session.
    EXPECT_EQ(Connect("\\\\DT")->Target()->Name(), "DT");
    EXPECT_TRUE(Connect("dt")->Remote());
    EXPECT_FALSE(Connect("NB")->Remote());
    SessionPtr s;
    // An unknown machine and one marked network.unreachable=yes both fail with the RPC
    // server-unavailable HRESULT.
    EXPECT_EQ(Session::Connect("NOSUCH", "root\\cimv2", s), HRESULT_RPC_S_SERVER_UNAVAILABLE);
    EXPECT_EQ(Session::Connect(".", "root\\nothing", s), WBEM_E_INVALID_NAMESPACE);
    EXPECT_EQ(Session::Connect("DT", "root\\WMI", s), WBEM_E_INVALID_NAMESPACE);
    dt_->SetSetting("network", "unreachable", "yes");
    EXPECT_EQ(Session::Connect("DT", "root\\cimv2", s), HRESULT_RPC_S_SERVER_UNAVAILABLE);
    // wmi.access=deny refuses even a connection to the local machine.
    nb_->SetSetting("wmi", "access", "deny");
    EXPECT_EQ(Session::Connect(".", "root\\cimv2", s), WBEM_E_ACCESS_DENIED);
}

TEST_F(WmiRepository, FaultsDeclaredInMachineIni) {
    auto s = Connect();
    // "after 1" lets one instance through and then ends the enumeration with WBEM_E_FAILED.
    // ExecQuery itself still returns S_OK; the failure shows only in r.end.
    nb_->SetSetting("wmi.fail", "Win32_Processor", "after 1");
    // wmi.missing hides the class entirely: a query fails with WBEM_E_INVALID_CLASS and GetClass
    // with WBEM_E_NOT_FOUND.
    nb_->SetSetting("wmi.missing", "Kalvorn_OwnerString", "yes");
    nb_->SetSetting("wmi.deny", "Win32_SystemDriver", "read");
    // A method fault is given as a numeric HRESULT and returned as is; here it is the value the
    // check below expects as WBEM_E_PROVIDER_LOAD_FAILURE.
    nb_->SetSetting("wmi.fail", "Kalvorn_HWCheck.KVOSupport", "0x80041013");
    EnumResult r;
    ASSERT_EQ(s->ExecQuery("select * from Win32_Processor", r), S_OK);
    EXPECT_EQ(r.items.size(), 1u);
    EXPECT_EQ(r.end, WBEM_E_FAILED);
    EXPECT_EQ(s->ExecQuery("select * from Kalvorn_OwnerString", r), WBEM_E_INVALID_CLASS);
    ClassPtr cls;
    EXPECT_EQ(s->GetClass("Kalvorn_OwnerString", cls), WBEM_E_NOT_FOUND);
    EXPECT_EQ(s->ExecQuery("select * from Win32_SystemDriver", r), WBEM_E_ACCESS_DENIED);
    InstancePtr out;
    EXPECT_EQ(s->ExecMethod("Kalvorn_HWCheck", "KVOSupport", nullptr, out),
              WBEM_E_PROVIDER_LOAD_FAILURE);
    EXPECT_EQ(s->ExecMethod("Kalvorn_HWCheck", "MachineType", nullptr, out), S_OK);
    EXPECT_EQ(out->Find("ReturnValue")->AsInt(), 30);
    // The journal lists both method calls in call order, including the one that failed.
    EXPECT_EQ(
        nb_->Journal("wmi.method"),
        (std::vector<std::string>{"Kalvorn_HWCheck.KVOSupport", "Kalvorn_HWCheck.MachineType"}));
    EXPECT_EQ(s->ExecMethod("Kalvorn_HWCheck", "NoSuch", nullptr, out), WBEM_E_INVALID_METHOD);
    // A method without an Answer qualifier gives WBEM_E_NOT_SUPPORTED, an undeclared method
    // WBEM_E_INVALID_METHOD, and an unknown class WBEM_E_NOT_FOUND.
    EXPECT_EQ(s->ExecMethod("Kalvorn_HWCheck", "Unanswered", nullptr, out), WBEM_E_NOT_SUPPORTED);
    EXPECT_EQ(s->ExecMethod("Kalvorn_Nothing", "MachineType", nullptr, out), WBEM_E_NOT_FOUND);
}

// A session that runs on (a provider host, a view) sees at its next request what another program
// changed in machine.ini meanwhile: faults, denials and another machine's reachability.
TEST_F(WmiRepository, FaultsSetFromOutsideShowAtTheNextRequest) {
    auto s = Connect();
    // Returns the call result, the instance count and the end status, so each step checks all
    // three at once.
    auto processors = [&] {
        EnumResult r;
        HRESULT hr = s->ExecQuery("select * from Win32_Processor", r);
        return std::tuple{hr, r.items.size(), r.end};
    };
    auto outside = [&](const MachinePtr& m, const char* section, const char* key,
                       const char* value) {
        // The setting is written from a separate process, so the change reaches this session only
        // through the machine's settings file.
        ASSERT_TRUE(testing::InAnotherProcess([&] { m->SetSetting(section, key, value); }));
    };
    using Got = std::tuple<HRESULT, std::size_t, HRESULT>;
    EXPECT_EQ(processors(), Got(S_OK, 2, S_OK));
    outside(nb_, "wmi.fail", "Win32_Processor", "after 1");
    EXPECT_EQ(processors(), Got(S_OK, 1, WBEM_E_FAILED));
    outside(nb_, "wmi.fail", "Win32_Processor", "after 0");  // one size: a file of its own tells
    // With "after 0" no instance comes through, but the enumeration still ends in failure.
    EXPECT_EQ(processors(), Got(S_OK, 0, WBEM_E_FAILED));
    // An empty value clears the fault.
    outside(nb_, "wmi.fail", "Win32_Processor", "");
    outside(nb_, "wmi.deny", "Win32_Processor", "read");
    // A read denial fails the ExecQuery call itself, not just r.end.
    EXPECT_EQ(std::get<0>(processors()), WBEM_E_ACCESS_DENIED);
    outside(nb_, "wmi.deny", "Win32_Processor", "");
    EXPECT_EQ(processors(), Got(S_OK, 2, S_OK));

    SessionPtr remote;
    // Each Connect checks DT's reachability again, so the same session variable sees DT go
    // unreachable and come back.
    EXPECT_EQ(Session::Connect("DT", "root\\cimv2", remote), S_OK);
    outside(dt_, "network", "unreachable", "yes");
    EXPECT_EQ(Session::Connect("DT", "root\\cimv2", remote), HRESULT_RPC_S_SERVER_UNAVAILABLE);
    outside(dt_, "network", "unreachable", "no");
    EXPECT_EQ(Session::Connect("DT", "root\\cimv2", remote), S_OK);
}

TEST_F(WmiRepository, GetObjectByEveryPathForm) {
    auto s = Connect();
    InstancePtr inst;
    ClassPtr cls;
    // With the class name alone, the key value follows '=' directly. The quoted '7' reads as the
    // uint32 Index 7, and the array property keeps both of its elements.
    ASSERT_EQ(s->GetObject("Win32_NetworkAdapterConfiguration='7'", inst, cls), S_OK);
    ASSERT_TRUE(inst);
    EXPECT_EQ(inst->Find("IPAddress")->AsArray()->size(), 2u);
    EXPECT_EQ(s->GetObject("Win32_NetworkAdapterConfiguration.Index=8", inst, cls),
              WBEM_E_NOT_FOUND);
    // A path through the base class, with the key value in lower case, finds the derived instance;
    // RelativePath gives the real class and the stored case "CPU1".
    ASSERT_EQ(s->GetObject("CIM_Processor.DeviceID=\"cpu1\"", inst, cls), S_OK);
    EXPECT_EQ(inst->RelativePath(), "Win32_Processor.DeviceID=\"CPU1\"");
    // A class name without a key yields the class and no instance.
    ASSERT_EQ(s->GetObject("Kalvorn_HWCheck", inst, cls), S_OK);
    EXPECT_FALSE(inst);
    EXPECT_EQ(cls->name, "Kalvorn_HWCheck");
    // Naming a non-key property in the path is an invalid object path, while an unknown class is
    // simply not found.
    EXPECT_EQ(s->GetObject("Win32_Processor.Name=\"x\"", inst, cls), WBEM_E_INVALID_OBJECT_PATH);
    EXPECT_EQ(s->GetObject("Nothing.Index=\"1\"", inst, cls), WBEM_E_NOT_FOUND);
}

TEST_F(WmiRepository, KeyedReadsFindTheFirstInstanceWithTheKeys) {
    std::string mof = R"(class Item { [key] string Name; uint32 N; };
class Special : Item { };
class Tagged : Item { [key] uint32 Tag; };
class Row { [key] uint32 Index; };
class Flag { [key] boolean On; string Text; };
class Pair { [key] string A; [key] sint32 B; };
instance of Flag { On = FALSE; Text = "off"; };
instance of Flag { On = TRUE; Text = "on"; };
instance of Pair { A = "x"; B = -1; };
instance of Pair { A = "X"; B = 1; };
instance of Special { Name = "special"; N = 1; };
instance of Tagged { Name = "tagged"; Tag = 4; N = 2; };
)";
    // Texts beyond ASCII: the index folds their bytes alike, the compare tells them apart.
    mof += "instance of Item { Name = \"caf\xC3\xA9\"; N = 3; };\n";
    mof += "instance of Item { Name = \"caf\xC3\xA8\"; N = 4; };\n";
    // Each loop adds 300 Items and 300 Rows, so "item299" and Row 299 are among the last instances
    // declared.
    for (int i = 0; i < 300; ++i) {
        mof += "instance of Item { Name = \"item" + std::to_string(i) +
               "\"; N = " + std::to_string(1000 + i) + "; };\n";
        mof += "instance of Row { Index = " + std::to_string(i) + "; };\n";
    }
    net_.WriteFile(nb_, "wmi/root_cimv2.mof", mof);
    auto s = Connect();
    struct Case {
        const char* path;
        // When null, the path must not resolve, and WBEM_E_NOT_FOUND is expected.
        const char* property;  // of the instance found; null: none is
        std::int64_t value;
    } cases[] = {
        {"Item.Name=\"ITEM299\"", "N", 1299},
        {"Item='item0'", "N", 1000},
        {"Item='item300'", nullptr, 0},
        {"Item='special'", "N", 1},         // a derived class keyed alike
        {"Item='TAGGED'", "N", 2},          // a derived class with a key of its own
        {"Special='item1'", nullptr, 0},    // a base instance is no derived one
        {"Row.Index='0017'", "Index", 17},  // the key's type decides how the text reads
        {"Row=299", "Index", 299},
        {"Flag.On=TRUE", "On", 1},
        {"Pair.A='x',B=1", "B", 1},  // letter case aside, the number tells them apart
        {"Pair.B=-1,A='X'", "B", -1},
    };
    for (const auto& c : cases) {
        InstancePtr inst;
        ClassPtr cls;
        HRESULT hr = s->GetObject(c.path, inst, cls);
        if (!c.property) {
            EXPECT_EQ(hr, WBEM_E_NOT_FOUND) << c.path;
            continue;
        }
        ASSERT_EQ(hr, S_OK) << c.path;
        const Value* v = inst->Find(c.property);
        auto number = v->AsInt();
        // A boolean key has no integer value, so it is mapped to 1 or 0 to compare with the case's
        // number.
        if (!number && v->AsBool()) number = *v->AsBool() ? 1 : 0;
        EXPECT_EQ(number, c.value) << c.path;
    }
    InstancePtr inst;
    ClassPtr cls;
    // ASCII letters fold ("CAF" finds "caf"), but the two accented texts still resolve to
    // different instances, N 4 and N 3.
    ASSERT_EQ(s->GetObject("Item='caf\xC3\xA8'", inst, cls), S_OK);
    EXPECT_EQ(inst->Find("N")->AsInt(), 4);
    ASSERT_EQ(s->GetObject("Item='CAF\xC3\xA9'", inst, cls), S_OK);
    EXPECT_EQ(inst->Find("N")->AsInt(), 3);
    // An instance written is found by its key at once.
    ASSERT_EQ(s->GetClass("Row", cls), S_OK);
    // The added Row carries only its key and is found by that key right after PutInstance.
    Instance added(cls);
    ASSERT_TRUE(added.Set("Index", Value::UInt(5000)));
    ASSERT_EQ(s->PutInstance(added), S_OK);
    EXPECT_EQ(s->GetObject("Row=5000", inst, cls), S_OK);
}

TEST_F(WmiRepository, AssociatorsFollowDeclaredAssociations) {
    auto s = Connect();
    EnumResult r;
    // Follows the association whose Antecedent names adapter 1. That reference is a full path with
    // machine and namespace, while Dependent is relative, and both resolve to the same objects.
    ASSERT_EQ(
        s->ExecQuery(
            R"(ASSOCIATORS OF {Win32_NetworkAdapter.DeviceID="1"} WHERE ResultClass = Win32_SystemDriver)",
            r),
        S_OK);
    EXPECT_EQ(Names(r, "Name"), std::vector<std::string>{"E100B"});
    ASSERT_EQ(
        s->ExecQuery(
            R"(ASSOCIATORS OF {Win32_NetworkAdapter.DeviceID="2"} WHERE ResultClass = Win32_SystemDriver)",
            r),
        S_OK);
    // Adapter 2 takes part in no association, so the result is empty but the call succeeds.
    EXPECT_TRUE(r.items.empty());
    ASSERT_EQ(
        s->ExecQuery(
            R"(ASSOCIATORS OF {Win32_NetworkAdapter.DeviceID="1"} WHERE ResultClass = Win32_Processor)",
            r),
        S_OK);
    // ResultClass filters out the driver, leaving nothing.
    EXPECT_TRUE(r.items.empty());
    // A source object that does not exist fails the query with WBEM_E_NOT_FOUND instead of
    // returning an empty result.
    EXPECT_EQ(
        s->ExecQuery(
            R"(ASSOCIATORS OF {Win32_NetworkAdapter.DeviceID="9"} WHERE ResultClass = Win32_SystemDriver)",
            r),
        WBEM_E_NOT_FOUND);
}

TEST_F(WmiRepository, RereadsOnlyAChangedFile) {
    auto first = OpenNamespace(*nb_, "root\\cimv2");
    // Namespace names match regardless of case and of '/' versus '\\', and an unchanged file
    // returns the same cached namespace object.
    EXPECT_EQ(OpenNamespace(*nb_, "ROOT/CIMV2"), first);
    // The pause gives the rewrite a timestamp that differs from the cached load, so the change is
    // detected.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    net_.WriteFile(nb_, "wmi/root_cimv2.mof", "class Only { [key] string K; };\n");
    auto second = OpenNamespace(*nb_, "root\\cimv2");
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->FindClass("only"));
    // This text does not load, so connecting fails with WBEM_E_FAILED.
    net_.WriteFile(nb_, "wmi/root_cimv2.mof",
                   "class Only { [key] string K; };\ninstance of Only { K = 1 };\n");
    SessionPtr s;
    EXPECT_EQ(Session::Connect(".", "root\\cimv2", s), WBEM_E_FAILED);
}

TEST_F(WmiRepository, PutWritesBackInPlaceKeepingTheRestOfTheFile) {
    auto s = Connect();
    EnumResult r;
    ASSERT_EQ(s->ExecQuery("select * from Kalvorn_OwnerString", r), S_OK);
    Instance changed = *r.items[0];
    ASSERT_TRUE(changed.Set("OwnerString", Value::Text("Line one\nLine \"two\"")));
    // Rewrites the existing instance's block in place. The text with a newline and quotes must
    // read back unchanged (checked below), and that block's own trailing comment goes with it.
    ASSERT_EQ(s->PutInstance(changed), S_OK);
    // A new key is added, and OwnerString, left unset, reads back as null.
    Instance added(changed.Class());
    added.Set("Index", Value::Text("2"));
    ASSERT_EQ(s->PutInstance(added), S_OK);

    std::string text = Slurp(nb_->DataPath("wmi/root_cimv2.mof"));
    // Lines outside the replaced block stay in the file.
    EXPECT_NE(text.find("// the processors"), std::string::npos);
    EXPECT_EQ(text.find("// kept comment"), std::string::npos);  // the replaced block's own line
    ASSERT_EQ(s->ExecQuery("select * from Kalvorn_OwnerString", r), S_OK);
    ASSERT_EQ(r.items.size(), 2u);
    EXPECT_EQ(*r.items[0]->Find("OwnerString")->AsText(), "Line one\nLine \"two\"");
    EXPECT_TRUE(r.items[1]->Find("OwnerString")->IsNull());
    // One journal entry per put.
    EXPECT_EQ(nb_->Journal("wmi.put").size(), 2u);

    // Write denial affects PutInstance only after the setting is made.
    nb_->SetSetting("wmi.deny", "Kalvorn_OwnerString", "write");
    EXPECT_EQ(s->PutInstance(changed), WBEM_E_ACCESS_DENIED);
}

TEST_F(WmiRepository, ConcurrentWritersLoseNothing) {
    auto s = Connect();
    ClassPtr cls;
    ASSERT_EQ(s->GetClass("Kalvorn_OwnerString", cls), S_OK);
    std::vector<std::thread> writers;
    // Four threads each put five new keys: 20 instances plus the one already declared gives the 21
    // expected below, so any write lost between concurrent rewrites shows as a smaller count.
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i) {
                Instance inst(cls);
                inst.Set("Index", Value::Text("w" + std::to_string(t) + "-" + std::to_string(i)));
                EXPECT_EQ(s->PutInstance(inst), S_OK);
            }
        });
    }
    for (auto& w : writers) w.join();
    EnumResult r;
    ASSERT_EQ(s->ExecQuery("select * from Kalvorn_OwnerString", r), S_OK);
    EXPECT_EQ(r.items.size(), 21u);
}

TEST_F(WmiRepository, DeleteClassTakesDerivedClassesAndInstances) {
    auto s = Connect();
    // Deleting the base class, named here in lower case, also removes Win32_Processor and every
    // processor instance, while unrelated classes keep their instances.
    ASSERT_EQ(s->DeleteClass("cim_processor"), S_OK);
    ClassPtr cls;
    EXPECT_EQ(s->GetClass("Win32_Processor", cls), WBEM_E_NOT_FOUND);
    EnumResult r;
    ASSERT_EQ(s->ExecQuery("select * from Win32_NetworkAdapter", r), S_OK);
    EXPECT_EQ(r.items.size(), 2u);
    // A second delete finds nothing.
    EXPECT_EQ(s->DeleteClass("CIM_Processor"), WBEM_E_NOT_FOUND);
}

// A provider registered by alias, as the sample machines register theirs.
const char kAliased[] = R"(class Kalvorn_Thing { [key] string Name; };
class Kalvorn_Reg : __ProviderRegistration { };
instance of __Win32Provider as $P { Name = "KalProv"; CLSID = "{1}"; };
instance of Kalvorn_Thing as $T { Name = "thing"; };
instance of Kalvorn_Reg { Provider = $P; };
instance of __InstanceProviderRegistration { Provider = $P; SupportsGet = TRUE; };
)";

TEST_F(WmiRepository, WritesKeepEveryAliasThatIsNamed) {
    net_.WriteFile(nb_, "wmi/root_cimv2.mof", kAliased);
    auto s = Connect();
    EnumResult r;
    // The provider instance is declared with alias $P, which Kalvorn_Reg and the registration
    // refer to. Rewriting it must keep "as $P" or the file would no longer load.
    ASSERT_EQ(s->ExecQuery("select * from __Win32Provider", r), S_OK);
    Instance provider = *r.items[0];
    ASSERT_TRUE(provider.Set("CLSID", Value::Text("{2}")));
    ASSERT_EQ(s->PutInstance(provider), S_OK);
    ASSERT_NO_THROW(OpenNamespace(*nb_, "root\\cimv2"))
        << Slurp(nb_->DataPath("wmi/root_cimv2.mof"));
    ASSERT_EQ(s->ExecQuery("select * from Kalvorn_Reg", r), S_OK);
    // An alias reference reads back as the object path of the instance it names.
    EXPECT_EQ(Names(r, "Provider"), (std::vector<std::string>{"__Win32Provider.Name=\"KalProv\""}));

    // A class whose instance an alias of another names, and the system classes, stay.
    EXPECT_EQ(s->DeleteClass("__Win32Provider"), WBEM_E_INVALID_OPERATION);
    EXPECT_EQ(s->DeleteClass("__ProviderRegistration"), WBEM_E_INVALID_OPERATION);
    // Kalvorn_Thing's alias $T is referred to nowhere, so nothing blocks its deletion.
    EXPECT_EQ(s->DeleteClass("Kalvorn_Thing"), S_OK) << "its alias is named nowhere";
    EXPECT_EQ(s->DeleteClass("Kalvorn_Reg"), S_OK);
    ASSERT_NO_THROW(OpenNamespace(*nb_, "root\\cimv2"))
        << Slurp(nb_->DataPath("wmi/root_cimv2.mof"));
    net_.WriteFile(
        nb_, "wmi/root_cimv2.mof",
        "class A { [key] string K; };\nclass B { [key] string K; string Target; };\n"
        "instance of A as $a { K = \"1\"; };\ninstance of B { K = \"2\"; Target = $a; };\n");
    // B's Target refers to $a, which blocks deleting A until B is gone.
    EXPECT_EQ(s->DeleteClass("A"), WBEM_E_INVALID_OPERATION);
    EXPECT_EQ(s->DeleteClass("B"), S_OK);
    EXPECT_EQ(s->DeleteClass("A"), S_OK) << "nothing names it any more";
}

TEST_F(WmiRepository, AChainTooDeepToResolveIsRefusedAndAWideClassLoads) {
    // 2,000 levels of derivation: refused at once, not resolved in quadratic time and memory.
    std::string chain = "class C0 { [key] string K; };\n";
    for (int i = 1; i < 2000; ++i)
        chain += "class C" + std::to_string(i) + " : C" + std::to_string(i - 1) + " { string P" +
                 std::to_string(i) + "; };\n";
    net_.WriteFile(nb_, "wmi/root_cimv2.mof", chain);
    // OpenNamespace throws LoadError for the 2,000-deep chain.
    EXPECT_THROW(OpenNamespace(*nb_, "root\\cimv2"), LoadError);
    // 30,000 properties of one class load, and a name declared twice is still found.
    std::string wide = "class W { [key] string K;";
    for (int i = 0; i < 30000; ++i) wide += " string P" + std::to_string(i) + ";";
    net_.WriteFile(nb_, "wmi/root_cimv2.mof", wide + " };\nclass V : W { string P7; };\n");
    NamespacePtr data;
    ASSERT_NO_THROW(data = OpenNamespace(*nb_, "root\\cimv2"));
    // V inherits K plus 30,000 properties and redeclares P7, which replaces the inherited one
    // instead of adding to it: 30,001 in all.
    EXPECT_EQ(data->FindClass("V")->properties.size(), 30001u);
    // Declaring p29999 again in the same class, differing only in case, is a duplicate and fails
    // the load.
    net_.WriteFile(nb_, "wmi/root_cimv2.mof", wide + " string p29999; };\n");
    EXPECT_THROW(OpenNamespace(*nb_, "root\\cimv2"), LoadError);
}

TEST_F(WmiRepository, RawSmbiosComesFromTheMachinesFile) {
    fs::copy_file(testing::TestDataPath("smbios/raw-smbios-3.2-notebook.dat"),
                  nb_->DataPath("wmi/smbios.bin"));
    auto s = Connect(".", "root\\WMI");
    EnumResult r;
    ASSERT_EQ(s->ExecQuery("select * from MSSmbios_RawSMBiosTables", r), S_OK);
    ASSERT_EQ(r.items.size(), 1u);
    const auto& inst = *r.items[0];
    // The version fields and Size come from the file's header, and Size equals the number of data
    // bytes, 1071.
    EXPECT_EQ(inst.Find("SmbiosMajorVersion")->AsInt(), 3);
    EXPECT_EQ(inst.Find("SmbiosMinorVersion")->AsInt(), 2);
    EXPECT_EQ(inst.Find("Size")->AsInt(), 1071);
    ASSERT_EQ(inst.Find("SMBiosData")->AsArray()->size(), 1071u);
    // This table begins with a 32-bit memory error structure (type 18, 23 bytes).
    EXPECT_EQ((*inst.Find("SMBiosData")->AsArray())[0].AsInt(), 18);
    EXPECT_EQ((*inst.Find("SMBiosData")->AsArray())[1].AsInt(), 0x17);

    // The header's 32-bit length says 9 bytes, but only "abc" follows, so the instance cannot be
    // built and connecting to root\WMI fails.
    net_.WriteFile(nb_, "wmi/smbios.bin", std::string("\0\2\3\0\x09\0\0\0abc", 11));
    SessionPtr bad;
    EXPECT_EQ(Session::Connect(".", "root\\WMI", bad), WBEM_E_FAILED);
}

}  // namespace
}  // namespace plat::wmi
