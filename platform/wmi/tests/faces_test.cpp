/*
 * Drives the two client faces of the WMI service, the scripting objects reached through a
 * `winmgmts:` moniker and the COM locator, against a scratch network of two machines, NB and DT,
 * that load the same cimv2 MOF. The tests act as NB, so "." and relative namespaces reach NB's
 * repository while DT is reached as a server of the network. Faults and denials are switched on
 * per machine through settings and seen as the numbers raised. Each machine's journal records the
 * class deletions and provider requests it served. The provider tests link a built library to a
 * Windows DLL path and register its CLSID so that DT's dynamic class is served by it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/com/com.h"
#include "platform/testing/scratch.h"
#include "platform/wmi/scripting.h"
#include "platform/wmi/service.h"
#include "platform/wmi/wbemcli.h"

namespace {

using namespace win;
namespace fs = std::filesystem;

// InstallProvider links the library to this path and writes the same path into the registry's
// InprocServer32 entry, so the two must stay the same file.
constexpr const char* kProviderPath = "C:\\Program Files\\KalTest\\WMITESTPROV.DLL";

// The values sit at type edges: TotalVisibleMemorySize needs more than 32 bits, Size is the uint32
// maximum, Small is a negative sint16, Raw is a uint8 array, and CSDVersion is left unset so it
// reads as null. The Answer qualifiers give the static methods the return values 30 and 2 the
// tests expect. Test_Device is dynamic: `$P` ties its registration to the __Win32Provider entry
// whose CLSID InstallProvider registers.
const char kCimv2[] = R"(
class Win32_OperatingSystem { [key] string Name; string Caption; string CSDVersion; uint64 TotalVisibleMemorySize; };
class Kalvorn_OwnerString { [key] string Index; string OwnerString; };
class DMTF_MemoryDevice { [key] string Index; uint32 Size; sint16 Small; uint8 Raw[]; };
class Kalvorn_HWCheck { [Static, Answer(30)] uint32 MachineType(); [Static, Answer(2)] uint32 KVOSupport(); };
instance of Win32_OperatingSystem { Name = "XP"; Caption = "Microsoft Windows XP Professional"; TotalVisibleMemorySize = 5000000000; };
instance of Kalvorn_OwnerString { Index = "1"; OwnerString = "first"; };
instance of Kalvorn_OwnerString { Index = "2"; OwnerString = "second"; };
instance of DMTF_MemoryDevice { Index = "1"; Size = 4294967295; Small = -2; Raw = {1, 2, 250}; };
instance of DMTF_MemoryDevice { Index = "2"; Size = 262144; };

instance of __Win32Provider as $P { Name = "TestProv"; CLSID = "{3C1E5A7B-9D2F-4B6A-8E0C-1F2A3B4C5D6E}"; };
instance of __InstanceProviderRegistration { Provider = $P; SupportsGet = TRUE; SupportsEnumeration = TRUE; };
[dynamic, provider("TestProv")] class Test_Device { [key] string Index; uint8 Code; };
)";

class WmiFaces : public ::testing::Test {
  protected:
    // Both machines get the same MOF; only DT gets test_devices.txt, and the provider tests expect
    // DT to serve three Test_Device instances. UseMachine makes NB the machine the test runs as.
    void SetUp() override {
        nb_ = net_.AddMachine("NB", "XP");
        net_.WriteFile(nb_, "wmi/root_cimv2.mof", kCimv2);
        dt_ = net_.AddMachine("DT", "2000");
        net_.WriteFile(dt_, "wmi/root_cimv2.mof", kCimv2);
        net_.WriteFile(dt_, "wmi/test_devices.txt", "3");
        net_.UseMachine("NB");
    }

    // Installs the test provider on a machine as the set-up installs a server.
    void InstallProvider(const plat::MachinePtr& m) {
        // An empty result stops the install through the assertion, which in a void helper returns
        // only from the helper, not from the test.
        auto host = m->HostPath(kProviderPath);
        ASSERT_TRUE(host);
        fs::create_directories(host->parent_path());
        // create_symlink throws when the link already exists, so a machine takes this install at
        // most once per test.
        fs::create_symlink(plat::testing::BinPath("libkalwmitestprovider.so"), *host);
        // The CLSID is the one kCimv2 registers for TestProv;
        // ProviderMissingFromTheRegistryFailsToLoad skips this import and expects the load to
        // fail.
        net_.ImportRegistry(
            m,
            R"([HKEY_LOCAL_MACHINE\Software\Classes\CLSID\{3C1E5A7B-9D2F-4B6A-8E0C-1F2A3B4C5D6E}\InprocServer32]
@="C:\\Program Files\\KalTest\\WMITESTPROV.DLL"
"ThreadingModel"="Both"
)");
    }

    // Reads one property from each item of a scripting set and returns the values in order, null
    // as "<null>"; an error met while walking leaves as vb::Error, which the failure tests catch.
    static std::vector<std::string> Walk(IDispatch* set, const char* prop) {
        std::vector<std::string> out;
        plat::wmi::ForEach(set, [&](Variant& item) {
            Variant v = vb::Invoke(item.AsDispatch(), prop, DISPATCH_PROPERTYGET);
            out.push_back(v.IsNull() ? "<null>" : v.AsString());
        });
        return out;
    }

    plat::testing::ScratchNetwork net_;
    plat::MachinePtr nb_, dt_;
    plat::com::Apartment apartment_;
};

// Walking the same set twice shows that a set restarts from its first item, and the second walk's
// lower-case name shows that property names match without regard to case.
TEST_F(WmiFaces, ScriptingQueryWalksTwiceAndTellsNullFromMissing) {
    auto svc = plat::wmi::GetObject("winmgmts://./root/cimv2");
    Variant set = vb::Invoke(svc, "ExecQuery", DISPATCH_METHOD,
                             {Variant("select * from kalvorn_ownerstring")});
    EXPECT_EQ(Walk(set.AsDispatch().Get(), "OwnerString"),
              (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(Walk(set.AsDispatch().Get(), "ownerstring"),
              (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(vb::Invoke(set.AsDispatch(), "Count", DISPATCH_PROPERTYGET).AsI4(), 2);

    set = vb::Invoke(svc, "ExecQuery", DISPATCH_METHOD,
                     {Variant("select * from Win32_OperatingSystem")});
    plat::wmi::ForEach(set.AsDispatch().Get(), [](Variant& os) {
        // CSDVersion is declared but never given, so it reads as null, while an undeclared name
        // raises vbErrMemberNotFound instead: this is the null-versus-missing distinction.
        EXPECT_TRUE(vb::Invoke(os.AsDispatch(), "CSDVersion", DISPATCH_PROPERTYGET).IsNull());
        // Scripting hands a uint64 over as its decimal text, not as a number.
        EXPECT_EQ(
            vb::Invoke(os.AsDispatch(), "TotalVisibleMemorySize", DISPATCH_PROPERTYGET).AsString(),
            "5000000000");
        try {
            vb::Invoke(os.AsDispatch(), "NoSuchProperty", DISPATCH_PROPERTYGET);
            ADD_FAILURE() << "a missing property was read";
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.Number(), vb::vbErrMemberNotFound);
        }
    });
    set =
        vb::Invoke(svc, "ExecQuery", DISPATCH_METHOD, {Variant("select * from DMTF_MemoryDevice")});
    plat::wmi::ForEach(set.AsDispatch().Get(), [](Variant& mem) {
        Variant size = vb::Invoke(mem.AsDispatch(), "Size", DISPATCH_PROPERTYGET);
        Variant small = vb::Invoke(mem.AsDispatch(), "Small", DISPATCH_PROPERTYGET);
        // A uint32 comes through as a signed VT_I4, so 4294967295 reads as -1 and only the cast
        // back to uint32 restores it.
        EXPECT_EQ(size.Type(), VT_I4);
        // Only the instance with Index "1" sets Small, so this branch checks the edge values of
        // that instance alone.
        if (!small.IsNull()) {
            EXPECT_EQ(small.Type(), VT_I4);
            EXPECT_EQ(static_cast<std::uint32_t>(size.AsI4()), 4294967295u);
            Variant raw = vb::Invoke(mem.AsDispatch(), "Raw", DISPATCH_PROPERTYGET);
            EXPECT_EQ(raw.AsArray().ToBytes(), (std::vector<BYTE>{1, 2, 250}));
        }
    });
}

// A query for a class that does not exist still returns a set; WBEM_E_INVALID_CLASS is raised only
// when the set is walked.
TEST_F(WmiFaces, ScriptingFailuresRaiseWmiNumbers) {
    auto svc = plat::wmi::GetObject("winmgmts://./root/cimv2");
    // A missing class fails when the set is walked, not when it is asked for.
    Variant set =
        vb::Invoke(svc, "ExecQuery", DISPATCH_METHOD, {Variant("select * from DMTF_Nothing")});
    try {
        Walk(set.AsDispatch().Get(), "X");
        ADD_FAILURE();
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number(), WBEM_E_INVALID_CLASS);
    }
    // With this fault, the walk delivers one instance and then raises WBEM_E_FAILED, which the
    // single entry in `seen` confirms.
    nb_->SetSetting("wmi.fail", "Kalvorn_OwnerString", "after 1");
    set = vb::Invoke(svc, "ExecQuery", DISPATCH_METHOD,
                     {Variant("select * from Kalvorn_OwnerString")});
    std::vector<std::string> seen;
    try {
        plat::wmi::ForEach(set.AsDispatch().Get(), [&](Variant&) { seen.push_back("x"); });
        ADD_FAILURE();
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number(), WBEM_E_FAILED);
    }
    EXPECT_EQ(seen.size(), 1u);
    try {
        // An unknown server fails at once, when the moniker is resolved, unlike a missing class.
        plat::wmi::GetObject("winmgmts://NOWHERE/root/cimv2");
        ADD_FAILURE();
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number(), HRESULT_RPC_S_SERVER_UNAVAILABLE);
    }
}

// Writing through Put_ on every item and then reading instance '2' through its own key path shows
// the edit reached the repository. The deny setting then makes the next Put_ raise the number
// compared unsigned, since Number is signed.
TEST_F(WmiFaces, ScriptingPutWritesAndRefusedWriteIs80041003) {
    auto svc = plat::wmi::GetObject("winmgmts://NB/root/cimv2");
    Variant set = vb::Invoke(svc, "ExecQuery", DISPATCH_METHOD,
                             {Variant("select * from Kalvorn_OwnerString")});
    plat::wmi::ForEach(set.AsDispatch().Get(), [](Variant& o) {
        vb::Invoke(o.AsDispatch(), "OwnerString", DISPATCH_PROPERTYPUT, {Variant("edited")});
        vb::Invoke(o.AsDispatch(), "Put_", DISPATCH_METHOD);
    });
    auto one = plat::wmi::GetObject("winmgmts://NB/root/cimv2:Kalvorn_OwnerString='2'");
    EXPECT_EQ(vb::Invoke(one, "OwnerString", DISPATCH_PROPERTYGET).AsString(), "edited");

    nb_->SetSetting("wmi.deny", "Kalvorn_OwnerString", "write");
    try {
        vb::Invoke(one, "Put_", DISPATCH_METHOD);
        ADD_FAILURE();
    } catch (const vb::Error& e) {
        EXPECT_EQ(static_cast<std::uint32_t>(e.Number()), 0x80041003u);
    }
    // ExecMethod_ on a class object runs a static method; ReturnValue carries the Answer(2) of
    // KVOSupport.
    auto cls = vb::Invoke(svc, "Get", DISPATCH_METHOD, {Variant("Kalvorn_HWCheck")});
    auto out =
        vb::Invoke(cls.AsDispatch(), "ExecMethod_", DISPATCH_METHOD, {Variant("KVOSupport")});
    EXPECT_EQ(vb::Invoke(out.AsDispatch(), "ReturnValue", DISPATCH_PROPERTYGET).AsI4(), 2);
}

TEST_F(WmiFaces, ComLocatorEnumeratesInBatchesAndCallsMethods) {
    ComPtr<IWbemLocator> locator;
    ASSERT_EQ(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                               locator.VoidAddress()),
              S_OK);
    // The same checks run for an explicit local server with an upper-case namespace, a bare
    // relative namespace and the remote DT.
    for (const char* resource : {"\\\\.\\root\\CIMV2", "root\\cimv2", "\\\\DT\\root\\cimv2"}) {
        ComPtr<IWbemServices> svc;
        ASSERT_EQ(locator->ConnectServer(resource, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                         svc.GetAddressOf()),
                  S_OK)
            << resource;
        // CoQueryProxyBlanket's fifth argument is the authentication level, which is passed back
        // unchanged while the impersonation level is raised.
        DWORD level = 0;
        ASSERT_EQ(CoQueryProxyBlanket(svc.Get(), nullptr, nullptr, nullptr, &level, nullptr,
                                      nullptr, nullptr),
                  S_OK);
        EXPECT_EQ(CoSetProxyBlanket(svc.Get(), RPC_C_AUTHN_DEFAULT, RPC_C_AUTHZ_DEFAULT,
                                    COLE_DEFAULT_PRINCIPAL, level, RPC_C_IMP_LEVEL_IMPERSONATE,
                                    nullptr, EOAC_DYNAMIC_CLOAKING),
                  S_OK);
        ComPtr<IEnumWbemClassObject> en;
        ASSERT_EQ(svc->CreateInstanceEnum("DMTF_MemoryDevice", 0, nullptr, en.GetAddressOf()),
                  S_OK);
        // The enumerator takes its own proxy blanket; EnumResult::blanketRefused is how a failure
        // here would be modelled, and this enumeration expects none.
        EXPECT_EQ(CoSetProxyBlanket(en.Get(), RPC_C_AUTHN_DEFAULT, RPC_C_AUTHZ_DEFAULT,
                                    COLE_DEFAULT_PRINCIPAL, level, RPC_C_IMP_LEVEL_IMPERSONATE,
                                    nullptr, EOAC_DYNAMIC_CLOAKING),
                  S_OK);
        IWbemClassObject* batch[10] = {};
        ULONG got = 0;
        // Asking for 10 when only 2 remain returns WBEM_S_FALSE with `got` set to 2.
        EXPECT_EQ(en->Next(WBEM_INFINITE, 10, batch, &got), WBEM_S_FALSE);
        ASSERT_EQ(got, 2u);
        Variant v;
        CIMTYPE type = 0;
        ASSERT_EQ(batch[0]->Get("Raw", 0, &v, &type, nullptr), S_OK);
        EXPECT_EQ(type, CIM_UINT8 | CIM_FLAG_ARRAY);
        ASSERT_EQ(batch[0]->Get("Small", 0, &v, nullptr, nullptr), S_OK);
        // Through COM a sint16 keeps VT_I2, whereas scripting widened it to VT_I4.
        EXPECT_EQ(v.Type(), VT_I2);
        EXPECT_EQ(batch[1]->Get("Missing", 0, &v, nullptr, nullptr), WBEM_E_NOT_FOUND);
        // Each object handed out by Next carries a reference the caller must release.
        for (ULONG i = 0; i < got; ++i) batch[i]->Release();
        ASSERT_EQ(en->Reset(), S_OK);
        // After Reset, a batch of one is filled completely, so Next returns WBEM_S_NO_ERROR
        // instead of WBEM_S_FALSE.
        EXPECT_EQ(en->Next(WBEM_INFINITE, 1, batch, &got), WBEM_S_NO_ERROR);
        batch[0]->Release();

        ComPtr<IWbemClassObject> outParams;
        // A class path with no input object runs the static method; 30 comes from MachineType's
        // Answer qualifier.
        ASSERT_EQ(svc->ExecMethod("Kalvorn_HWCheck", "MachineType", 0, nullptr, nullptr,
                                  outParams.GetAddressOf(), nullptr),
                  S_OK);
        ASSERT_EQ(outParams->Get("ReturnValue", 0, &v, nullptr, nullptr), S_OK);
        EXPECT_EQ(v.AsI4(), 30);
    }
    // Deleting the class on DT is journalled there and hides it on DT, while NB's repository,
    // reached through the relative namespace, still has it.
    ComPtr<IWbemServices> svc;
    ASSERT_EQ(locator->ConnectServer("\\\\DT\\root\\cimv2", nullptr, nullptr, nullptr, 0, nullptr,
                                     nullptr, svc.GetAddressOf()),
              S_OK);
    ASSERT_EQ(svc->DeleteClass("Kalvorn_HWCheck", 0, nullptr, nullptr), S_OK);
    ComPtr<IWbemClassObject> cls;
    EXPECT_EQ(svc->GetObject("Kalvorn_HWCheck", 0, nullptr, cls.GetAddressOf(), nullptr),
              WBEM_E_NOT_FOUND);
    EXPECT_EQ(dt_->Journal("wmi.deleteclass"), std::vector<std::string>{"Kalvorn_HWCheck"});
    ComPtr<IWbemServices> local;
    ASSERT_EQ(locator->ConnectServer("root\\cimv2", nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                     local.GetAddressOf()),
              S_OK);
    EXPECT_EQ(local->GetObject("Kalvorn_HWCheck", 0, nullptr, cls.GetAddressOf(), nullptr), S_OK);
}

// The scripting reads run as NB against DT, and the COM enumeration at the identification level is
// created but never walked, yet it appears in the journal, so the provider is called as the
// enumerator is created.
TEST_F(WmiFaces, ProviderServesItsClassOnItsOwnMachineAsTheClient) {
    InstallProvider(dt_);
    auto svc = plat::wmi::GetObject("winmgmts://DT/root/cimv2");
    Variant set =
        vb::Invoke(svc, "ExecQuery", DISPATCH_METHOD, {Variant("select * from Test_Device")});
    EXPECT_EQ(Walk(set.AsDispatch().Get(), "Index"), (std::vector<std::string>{"1", "2", "3"}));
    auto one = plat::wmi::GetObject("winmgmts://DT/root/cimv2:Test_Device='2'");
    EXPECT_EQ(vb::Invoke(one, "Code", DISPATCH_PROPERTYGET).AsI4(), 1);
    try {
        plat::wmi::GetObject("winmgmts://DT/root/cimv2:Test_Device='9'");
        ADD_FAILURE();
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number(), WBEM_E_NOT_FOUND);
    }

    // A COM client at the identification level is served under the service's identity.
    ComPtr<IWbemLocator> locator;
    ASSERT_EQ(plat::com::CreateInstance(CLSID_WbemLocator, locator), S_OK);
    ComPtr<IWbemServices> com;
    ASSERT_EQ(locator->ConnectServer("\\\\DT\\root\\cimv2", nullptr, nullptr, nullptr, 0, nullptr,
                                     nullptr, com.GetAddressOf()),
              S_OK);
    ASSERT_EQ(
        CoSetProxyBlanket(com.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                          RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IDENTIFY, nullptr, EOAC_NONE),
        S_OK);
    ComPtr<IEnumWbemClassObject> en;
    ASSERT_EQ(com->CreateInstanceEnum("Test_Device", 0, nullptr, en.GetAddressOf()), S_OK);

    // Initialised once on DT, whose journal holds what each request saw; NB saw nothing.
    EXPECT_EQ(dt_->Journal("provider"),
              (std::vector<std::string>{"init root\\cimv2", "enum level 3 now 3",
                                        "get Test_Device.Index=\"2\"",
                                        "get Test_Device.Index=\"9\"", "enum level 2 now 4"}));
    // Though the client runs as NB, the provider is loaded and called only on DT.
    EXPECT_TRUE(nb_->Journal("provider").empty());
}

TEST_F(WmiFaces, ProviderServesSeveralThreadsAtOnce) {
    InstallProvider(dt_);
    // Every thread starts at once, so that the first requests also race to load the provider.
    constexpr int kThreads = 4;
    std::atomic<int> ready{0};
    std::vector<std::vector<std::string>> seen(kThreads);
    auto run = [&](int t) {
        // Each thread enters NB's scope and its own multithreaded apartment before making any
        // call.
        plat::MachineScope scope(nb_);
        plat::com::Apartment apartment(COINIT_MULTITHREADED);
        // A spin barrier: no thread connects until all four have counted themselves in.
        ++ready;
        while (ready < kThreads) std::this_thread::yield();
        for (int i = 0; i < 10; ++i) {
            plat::wmi::SessionPtr s;
            if (FAILED(plat::wmi::Session::Connect("DT", "root\\cimv2", s))) {
                seen[t].push_back("no connection");
                continue;
            }
            plat::wmi::EnumResult all;
            HRESULT hr = s->ExecQuery("select * from Test_Device", all);
            std::string text = FAILED(hr) ? "failed" : std::to_string(all.items.size());
            plat::wmi::InstancePtr one;
            plat::wmi::ClassPtr cls;
            // The key cycles through 1 to 3; for example, t = 3, i = 1 gives 1 + 4 % 3 = 2.
            hr = s->GetObject("Test_Device.Index=\"" + std::to_string(1 + (t + i) % 3) + "\"", one,
                              cls);
            text += SUCCEEDED(hr) && one ? " " + one->RelativePath() : " none";
            seen[t].push_back(text);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(run, t);
    for (auto& th : threads) th.join();
    // Every entry must show all three instances and the requested one found; a failed connection,
    // query or get shows instead as "no connection", "failed" or "none".
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(seen[t][static_cast<std::size_t>(i)],
                      "3 Test_Device.Index=\"" + std::to_string(1 + (t + i) % 3) + "\"")
                << t << " " << i;
    auto journal = dt_->Journal("provider");
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "init root\\cimv2"), 1)
        << "loaded once for all threads";
}

// Without InstallProvider, DT has no registry entry for the provider's CLSID; the query still
// returns a set, and the load failure is raised on the walk.
TEST_F(WmiFaces, ProviderMissingFromTheRegistryFailsToLoad) {
    auto svc = plat::wmi::GetObject("winmgmts://DT/root/cimv2");
    Variant set =
        vb::Invoke(svc, "ExecQuery", DISPATCH_METHOD, {Variant("select * from Test_Device")});
    try {
        Walk(set.AsDispatch().Get(), "Index");
        ADD_FAILURE();
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number(), WBEM_E_PROVIDER_LOAD_FAILURE);
    }
}

}  // namespace
