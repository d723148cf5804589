// KALReach as its hosts use it: created by class identifier, called late-bound.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/automation/vb.h"
#include "platform/com/com.h"
#include "platform/com/module.h"
#include "platform/registry/registry.h"
#include "platform/testing/scratch.h"
#include "platform/testing/servers.h"
#include "shell/common/access_contract.h"
#include "shell/common/control_registration.h"
#include "shell/common/write_key.h"

namespace {

using namespace win;
using kal::reach::ReadAccessKey;
using kal::reach::WriteAccessKey;

// Where InstallServer places the built control library on PC.
constexpr const char* kOcx = "C:\\Program Files\\Kalvorn\\Orvanel\\KALReach.ocx";
constexpr const char* kVersionKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Kalvorn\\KALVORN Orvanel\\3.10";

// Product settings for one machine. The version key holds a string, an empty string and a DWORD,
// plus a CustomizeOption\System subkey holding Model = "1".
std::string ProductKey(const std::string& connection) {
    return std::string("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kalvorn\\KALVORN Orvanel]\n\"SetupType\"=\"LocalDMI\"\n\n[") +
           kVersionKey + "]\n\"ConnectionName\"=\"" + connection +
           "\"\n\"PathName\"=\"C:\\\\Program Files\\\\Kalvorn\\\\Orvanel\"\n\"Empty\"=\"\"\n\"Number\"=dword:00000005\n\n[" +
           kVersionKey + "\\CustomizeOption\\System]\n\"Model\"=\"1\"\n";
}

// Three machines: PC, the current one and the control's host, with ConnectionName NB01; OTHER,
// with "."; and GONE, which cannot be reached.
class ReachTest : public ::testing::Test {
protected:
    void SetUp() override {
        pc_ = net_.AddMachine("PC");
        net_.ImportRegistry(pc_, ProductKey("NB01"));
        other_ = net_.AddMachine("OTHER");
        net_.ImportRegistry(other_, ProductKey("."));
        auto gone = net_.AddMachine("GONE");
        net_.ImportRegistry(gone, ProductKey("."));
        gone->SetSetting("network", "unreachable", "yes");
        net_.UseMachine("PC");
        // The control is installed on PC and created by class identifier as a bare IDispatch, as
        // its hosts create it.
        ASSERT_EQ(plat::testing::InstallServer(pc_, kOcx, "libKALReach.so"), S_OK);
        ASSERT_EQ(CoCreateInstance(kal::reach::kReachClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                   reach_.VoidAddress()),
                  S_OK);
    }

    // GetRegSZValue (9) as the hosts call it: the text, and the status written back.
    std::pair<std::string, LONG> Get(const std::string& keyAndMachine, const std::string& subKey,
                                     const std::string& value, LONG status = 77) {
        // Status starts at 77, a value the control never writes, so a test can tell whether it was
        // written back.
        Variant st(status);
        // Passed by reference, so the control's write to its fourth argument lands in st.
        Variant r = vb::Invoke(reach_, kal::reach::kDispGetRegSZValue, DISPATCH_METHOD,
                               {Variant(keyAndMachine), Variant(subKey), Variant(value), Variant::Ref(st)});
        return {r.AsString(), st.AsI4()};
    }
    LONG Set(const std::string& keyAndMachine, const std::string& subKey, const std::string& name,
             const std::string& data) {
        return vb::Invoke(reach_, kal::reach::kDispSetRegSZValue, DISPATCH_METHOD,
                          {Variant(keyAndMachine), Variant(subKey), Variant(name), Variant(data)})
            .AsI4();
    }
    // Puts a file at the host path behind a Windows path, so a program start naming that path
    // finds an executable.
    void Placeholder(const std::string& windowsPath) {
        auto host = pc_->HostPath(windowsPath);
        std::filesystem::create_directories(host->parent_path());
        std::ofstream(*host) << "placeholder";
    }

    plat::testing::ScratchNetwork net_;
    plat::MachinePtr pc_, other_;
    // Declared before reach_, so reach_ is released first, while the apartment still exists.
    plat::com::Apartment apartment_;
    ComPtr<IDispatch> reach_;
};

// The read key alone names the local machine, and any text after it names another machine. An
// empty value and a DWORD both read as text with status 1; DWORD 5 gives the single byte 0x05, and
// its zero bytes end the text. These give empty text with status 0: a missing value or subkey, the
// write key, a lower-case or shortened key, an unreachable or unknown machine, and a 300-character
// machine or subkey.
TEST_F(ReachTest, KeyedReads) {
    const std::string read = ReadAccessKey(), write = WriteAccessKey();
    std::string lower = read;
    // The cast keeps std::tolower defined for bytes above 0x7f.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    struct Case {
        std::string key, subKey, value, text;
        LONG status;
    } cases[] = {
        {read, "", "ConnectionName", "NB01", 1},
        {read + "OTHER", "", "ConnectionName", ".", 1},
        {read, "CustomizeOption\\System", "Model", "1", 1},
        {read, "", "Empty", "", 1},
        {read, "", "Number", "\x05", 1},  // read whatever its type
        {read, "", "Missing", "", 0},
        {read, "CustomizeOption\\Nowhere", "Model", "", 0},
        {write, "", "ConnectionName", "", 0},
        {lower, "", "ConnectionName", "", 0},
        {read.substr(0, 46), "", "ConnectionName", "", 0},
        {read + "GONE", "", "ConnectionName", "", 0},
        {read + "NOSUCH", "", "ConnectionName", "", 0},
        {read + std::string(300, 'M'), "", "ConnectionName", "", 0},
        {read, std::string(300, 's'), "Model", "", 0},
    };
    for (const auto& c : cases) {
        auto [text, status] = Get(c.key, c.subKey, c.value);
        // The streamed label is only built when a check fails.
        EXPECT_EQ(text, c.text) << c.key.substr(47) << "|" << c.subKey << "|" << c.value;
        EXPECT_EQ(status, c.status) << c.key.substr(47) << "|" << c.subKey << "|" << c.value;
    }
}

// Only the write key writes, and only into a key that already exists. Data of 256 characters and
// an unreachable machine are refused.
TEST_F(ReachTest, KeyedWritesOnlyIntoExistingKeys) {
    const std::string read = ReadAccessKey(), write = WriteAccessKey();
    EXPECT_EQ(Set(write + "OTHER", "CustomizeOption\\System", "Model", "0"), 1);
    EXPECT_EQ(Get(read + "OTHER", "CustomizeOption\\System", "Model"), (std::pair<std::string, LONG>{"0", 1}));
    EXPECT_EQ(Set(read, "CustomizeOption\\System", "Model", "0"), 0);
    EXPECT_EQ(Get(read, "CustomizeOption\\System", "Model").first, "1") << "the read key writes nothing";
    EXPECT_EQ(Set(write, "CustomizeOption\\OS", "Caption", "0"), 0);
    std::string text;
    // ExportText fails for a key that is not there.
    EXPECT_FALSE(plat::registry::ExportText(*pc_, std::string(kVersionKey) + "\\CustomizeOption\\OS", text))
        << "a missing key is not created";
    EXPECT_EQ(Set(write, "CustomizeOption\\System", "Model", std::string(256, 'x')), 0);
    EXPECT_EQ(Set(write + "GONE", "CustomizeOption\\System", "Model", "0"), 0);
}

// The members that answer fixed results never touch a by-reference status; ids 8, 12, 16 and 17
// take it as their last argument. Their fixed answer is empty text, or 0 for ids 4 and 18.
TEST_F(ReachTest, AnsweringMembersLeaveTheStatusAsTheCallerSetIt) {
    for (DISPID id : {8, 12, 16, 17}) {
        Variant st(LONG{42});
        std::vector<Variant> args;
        if (id == 8) args = {Variant::Ref(st)};
        if (id == 12) args = {Variant("HKLM"), Variant(SHORT{0}), Variant::Ref(st)};
        if (id == 16) args = {Variant(""), Variant(""), Variant(""), Variant::Ref(st)};
        if (id == 17) args = {Variant(""), Variant::Ref(st)};
        EXPECT_EQ(vb::Invoke(reach_, id, DISPATCH_METHOD, args).AsString(), "") << id;
        EXPECT_EQ(st.AsI4(), 42) << id;
    }
    for (DISPID id : {4, 18}) EXPECT_EQ(vb::Invoke(reach_, id, DISPATCH_METHOD).AsI4(), 0) << id;
    EXPECT_EQ(vb::Invoke(reach_, 1, DISPATCH_PROPERTYGET).AsString(), "");
    // A put to property 1 is accepted and its value dropped, and the lower-case name still reaches
    // property 1.
    vb::Invoke(reach_, 1, DISPATCH_PROPERTYPUT, {Variant("ignored")});
    EXPECT_EQ(vb::Invoke(reach_, "connectionname", DISPATCH_PROPERTYGET).AsString(), "");
}

// The argument names OTHER, but the answer follows PC's own BannerString: absent and empty both
// give "0".
TEST_F(ReachTest, BannerStringTellsWhetherThisMachineHasOne) {
    auto banner = [&] { return vb::Invoke(reach_, 13, DISPATCH_METHOD, {Variant("OTHER")}).AsString(); };
    EXPECT_EQ(banner(), "0");
    plat::registry::SetString(*pc_, kVersionKey, "BannerString", "");
    EXPECT_EQ(banner(), "0");
    plat::registry::SetString(*pc_, kVersionKey, "BannerString", "Property of Kalvorn");
    EXPECT_EQ(banner(), "1");
}

// A placeholder exporter in every folder lets each start succeed, so the journal shows which
// folder each type picks.
TEST_F(ReachTest, ExportLogStartsTheEditionsExporterQuoted) {
    for (const char* folder : {"", "\\Local_Export(OldLap)", "\\Local_Export(OldZel)", "\\Local_Export(QD)"})
        Placeholder(std::string("C:\\Program Files\\Kalvorn\\Orvanel") + folder + "\\KALDump.exe");
    struct Case {
        int type;  // -1: no value
        const char* folder;
    } cases[] = {{-1, ""}, {1, "\\Local_Export(OldLap)"}, {2, "\\Local_Export(OldZel)"},
                 {3, "\\Local_Export(QD)"}, {7, ""}};
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        // The first case writes nothing, so ConnectMachineType is still missing. Later cases
        // overwrite it, and 7 falls back to the install folder.
        if (c.type >= 0)
            plat::registry::SetDword(*pc_, "HKLM\\SOFTWARE\\Kalvorn\\KALVORN Orvanel", "ConnectMachineType",
                                     static_cast<DWORD>(c.type));
        EXPECT_EQ(vb::Invoke(reach_, "ExportLog", DISPATCH_METHOD).AsI4(), 1) << c.type;
        expected.push_back(std::string("\"C:\\Program Files\\Kalvorn\\Orvanel") + c.folder + "\\KALDump.exe\"");
    }
    EXPECT_EQ(pc_->Journal("process"), expected);
    // ExportLog is in the dispatch map only: reached by name.
    EXPECT_EQ(vb::DispIdOf(reach_.Get(), "ExportLog"), 19);
}

// Each start answers 0 when its program is missing. KALDump.exe never exists here, and WSCRIPT
// only works once wscript.exe is placed in system32. Deleting PathName makes RunApp answer 0
// again.
TEST_F(ReachTest, ProgramsThatCannotStartAnswerZero) {
    EXPECT_EQ(vb::Invoke(reach_, "ExportLog", DISPATCH_METHOD).AsI4(), 0) << "no KALDump.exe";
    EXPECT_EQ(vb::Invoke(reach_, 14, DISPATCH_METHOD, {Variant("")}).AsI4(), 0) << "no WSCRIPT";
    Placeholder("C:\\WINDOWS\\system32\\wscript.exe");
    // RunApp ignores its argument; the journal shows the quoted script path.
    EXPECT_EQ(vb::Invoke(reach_, 14, DISPATCH_METHOD, {Variant("ignored")}).AsI4(), 1);
    EXPECT_EQ(pc_->Journal("process").back(), "WSCRIPT \"C:\\Program Files\\Kalvorn\\Orvanel\\KALVitals.vbs\"");
    HKEY key;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kalvorn\\KALVORN Orvanel\\3.10", 0, KEY_SET_VALUE, &key),
              ERROR_SUCCESS);
    RegDeleteValue(key, "PathName");
    RegCloseKey(key);
    EXPECT_EQ(vb::Invoke(reach_, 14, DISPATCH_METHOD, {Variant("")}).AsI4(), 0) << "no PathName";
}

// PathName is rewritten to hold a quote. Both ExportLog and RunApp then answer 0, and neither a
// start nor a failed start is journalled.
TEST_F(ReachTest, APathNameHoldingAQuoteStartsNothing) {
    Placeholder("C:\\WINDOWS\\system32\\wscript.exe");
    Placeholder("C:\\Tools\\x.exe");
    // An empty subkey addresses the version subkey itself, so the write key reaches PathName.
    ASSERT_EQ(Set(WriteAccessKey(), "", "PathName", "C:\\Tools\\x.exe\" /c \"C:"), 1);
    EXPECT_EQ(vb::Invoke(reach_, "ExportLog", DISPATCH_METHOD).AsI4(), 0);
    EXPECT_EQ(vb::Invoke(reach_, 14, DISPATCH_METHOD, {Variant("")}).AsI4(), 0);
    EXPECT_TRUE(pc_->Journal("process").empty());
    EXPECT_TRUE(pc_->Journal("process-failed").empty());
}

// Unregistering first sets the starting point: the machine without the control but with its
// categories. Registering twice must succeed, and the export must show the ProgID and a category.
// One unregistration must then bring HKLM back to the starting text.
TEST(ReachRegistration, RegisterAndUnregisterLeaveTheRegistryAsTheyFoundIt) {
    plat::testing::ScratchNetwork net;
    auto pc = net.AddMachine("PC");
    net.UseMachine("PC");
    plat::com::Apartment apartment;
    // The categories stay once registered: start from a machine that has them.
    ASSERT_EQ(plat::testing::InstallServer(pc, kOcx, "libKALReach.so"), S_OK);
    HMODULE module = LoadLibrary(kOcx);
    auto unreg = reinterpret_cast<DllUnregisterServerProc>(GetProcAddress(module, "DllUnregisterServer"));
    auto reg = reinterpret_cast<DllRegisterServerProc>(GetProcAddress(module, "DllRegisterServer"));
    ASSERT_EQ(unreg(), S_OK);
    std::string before, registered, after;
    plat::registry::ExportText(*pc, "HKLM", before);
    ASSERT_EQ(reg(), S_OK);
    ASSERT_EQ(reg(), S_OK) << "twice";
    plat::registry::ExportText(*pc, "HKLM", registered);
    EXPECT_NE(registered.find("KALREACH.KALReachCtrl.1"), std::string::npos);
    EXPECT_NE(registered.find("{7DD95801-9882-11CF-9FA9-00AA006C42C4}"), std::string::npos);
    ASSERT_EQ(unreg(), S_OK);
    plat::registry::ExportText(*pc, "HKLM", after);
    EXPECT_EQ(after, before);
    // With the type library gone, a further unregistration fails with SELFREG_E_TYPELIB.
    EXPECT_EQ(unreg(), SELFREG_E_TYPELIB) << "nothing left to remove";
    FreeLibrary(module);
}

// Searches each built file's bytes for the default key texts. The control and steward libraries
// must carry the write key. The other listed files must carry the read key but not the write key,
// and libKALFar must lack the write key.
TEST(ReachKeys, OnlyTheDeliverablesThatMayWriteCarryTheWriteKey) {
    plat::testing::ScratchNetwork net;
    net.AddMachine("PC");
    net.UseMachine("PC");
    const std::string read = ReadAccessKey(), write = WriteAccessKey();  // the defaults: no setting
    auto holds = [](const std::string& file, const std::string& text) {
        std::ifstream in(std::string(KAL_BIN_DIR) + "/" + file, std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), {}};
        // An empty read means a missing or unreadable file, which fails the case instead of
        // passing as not found.
        EXPECT_FALSE(bytes.empty()) << file;
        return bytes.find(text) != std::string::npos;
    };
    for (const char* writer :
         {"libKALReach.so", "libKALSteward.so", "libKALStewardQD.so", "libKALStewardZel.so"})
        EXPECT_TRUE(holds(writer, write)) << writer;
    for (const char* reader : {"libKALBasics.so", "libKALPieces.so", "libKALKeeper.so",
                               "libKALKeeperQD.so", "libKALOverview.so", "KALDump"}) {
        EXPECT_TRUE(holds(reader, read)) << reader;
        EXPECT_FALSE(holds(reader, write)) << reader;
    }
    EXPECT_FALSE(holds("libKALFar.so", write));
}

// The registry's default or named text value, or "<none>".
std::string ReadText(const std::string& keyPath, const char* name = "") {
    HKEY key;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "<none>";
    char text[512] = {};
    // One byte short of the buffer, so the zeroed last byte keeps the text terminated even when
    // the value fills the space.
    DWORD size = sizeof text - 1;
    LONG rc = RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? text : "<none>";
}

// The type library's keys are removed by hand, so unregistration stops with SELFREG_E_TYPELIB and
// the category mark under the class stays. A 200-character category description is stored cut to
// 127 characters.
TEST(ReachRegistration, MarksStayWhenTheLibraryCannotBeRemovedAndDescriptionsAreCut) {
    plat::testing::ScratchNetwork net;
    auto pc = net.AddMachine("PC");
    net.UseMachine("PC");
    plat::com::Apartment apartment;
    ASSERT_EQ(plat::testing::InstallServer(pc, kOcx, "libKALReach.so"), S_OK);
    const std::string mark = "Software\\Classes\\CLSID\\{7AD0D89C-2C9D-4CFC-BD1A-6EA097C8DDC6}"
                             "\\Implemented Categories\\{7DD95801-9882-11CF-9FA9-00AA006C42C4}";
    auto exists = [](const std::string& path) {
        HKEY key;
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    };
    ASSERT_TRUE(exists(mark));
    // The library went by other means: removal stops there, and the classes and marks stay.
    const std::string lib = "Software\\Classes\\TypeLib\\{A017B34F-A7E6-47BA-81C2-FD786F535C67}\\1.0";
    // Leaves first, because RegDeleteKey removes only keys without subkeys, so each child goes
    // before its parent.
    for (const char* leaf : {"\\0\\win32", "\\0", "\\FLAGS", "\\HELPDIR", ""})
        ASSERT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, (lib + leaf).c_str()), ERROR_SUCCESS) << leaf;
    HMODULE module = LoadLibrary(kOcx);
    auto unreg = reinterpret_cast<DllUnregisterServerProc>(GetProcAddress(module, "DllUnregisterServer"));
    EXPECT_EQ(unreg(), SELFREG_E_TYPELIB);
    EXPECT_TRUE(exists(mark));
    FreeLibrary(module);

    const win::CATID catid = plat::ConstGuid("{0A1B2C3D-0000-4000-8000-00000000CAFE}");
    ASSERT_EQ(kal::shell::AddSafetyCategory(catid, std::u16string(200, u'd')), S_OK);
    EXPECT_EQ(ReadText("Software\\Classes\\Component Categories\\{0A1B2C3D-0000-4000-8000-00000000CAFE}", "409"),
              std::string(127, 'd'));
}

}  // namespace
