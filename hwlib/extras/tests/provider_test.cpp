// The provider as the WMI service runs it: loaded from the machine's drive by its class
// identifier, asked through the stand-in's faces, and asked directly for the requests a client
// cannot shape through them.
#include <gtest/gtest.h>

#include <thread>

#include "platform/com/com.h"
#include "platform/testing/scratch.h"
#include "platform/testing/servers.h"
#include "platform/wmi/scripting.h"
#include "platform/wmi/security.h"
#include "platform/wmi/service.h"
#include "platform/wmi/wbemcli.h"

namespace {

using namespace win;

constexpr const char* kServerPath = "C:\\WINDOWS\\system32\\wbem\\KALExtras.dll";
constexpr CLSID kProvider = plat::ConstGuid("{AC3AE1FB-8B6D-4700-8405-8F61908C1F70}");

const char* const kClasses[] = {
    "Kalvorn_DiskDrive", "Kalvorn_CDROMDrive",     "Kalvorn_SystemEventLog",  "Kalvorn_BatteryPack",
    "Kalvorn_LCDPanel",  "Kalvorn_DockingStation", "Kalvorn_ExternalMonitor", "Kalvorn_Bluetooth",
};

bool ThreadImpersonating() {
    HANDLE token = nullptr;
    return OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token) != FALSE;
}

class CountingSink final : public plat::ComObject<IWbemObjectSink> {
  public:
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

    static HRESULT Query(const char* cls, std::size_t* count = nullptr) {
        plat::wmi::SessionPtr session;
        HRESULT hr = plat::wmi::Session::Connect(".", "root\\cimv2", session);
        if (FAILED(hr)) return hr;
        plat::wmi::EnumResult result;
        hr = session->ExecQuery(std::string("select * from ") + cls, result);
        if (count) *count = result.items.size();
        return FAILED(hr) ? hr : result.end;
    }
    static HRESULT Get(const std::string& path) {
        plat::wmi::SessionPtr session;
        HRESULT hr = plat::wmi::Session::Connect(".", "root\\cimv2", session);
        if (FAILED(hr)) return hr;
        plat::wmi::InstancePtr instance;
        plat::wmi::ClassPtr cls;
        return session->GetObject(path, instance, cls);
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
    plat::com::Apartment apartment_{COINIT_MULTITHREADED};
};

TEST_F(ExtrasProvider, SampleClassesReachTheProviderLoadedByItsClassIdentifier) {
    EXPECT_EQ(Query("Kalvorn_BatteryPack"), WBEM_E_PROVIDER_LOAD_FAILURE) << "not installed yet";
    Install();
    for (const char* cls : kClasses) {
        std::size_t count = 99;
        EXPECT_EQ(Query(cls, &count), S_OK) << cls;
        EXPECT_EQ(count, 0u) << cls << ": no devices are read yet";
        EXPECT_EQ(Get(std::string(cls) + ".Index=\"1\""), WBEM_E_NOT_FOUND) << cls;
    }

    // The scripting face's answer, as the views walk it.
    auto svc = plat::wmi::GetObject("winmgmts://./root/cimv2");
    Variant set = vb::Invoke(svc, "ExecQuery", DISPATCH_METHOD,
                             {Variant("select * from Kalvorn_BatteryPack")});
    EXPECT_EQ(vb::Invoke(set.AsDispatch(), "Count", DISPATCH_PROPERTYGET).AsI4(), 0);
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
        {RPC_C_IMP_LEVEL_IMPERSONATE, S_OK, WBEM_E_NOT_FOUND},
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
            if (hr == WBEM_S_FALSE) hr = S_OK;
            if (object) object->Release();
        }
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
    auto run = [&](int seed, std::vector<HRESULT>& results) {
        plat::MachineScope scope(machine_);
        plat::com::Apartment apartment(COINIT_MULTITHREADED);
        for (int i = 0; i < 40; ++i) {
            const char* cls = kClasses[(seed + i) % 8];
            results.push_back(Query(cls));
            results.push_back(Get(std::string(cls) + ".Index=\"1\""));
        }
    };
    std::vector<HRESULT> a, b;
    std::thread first(run, 0, std::ref(a)), second(run, 3, std::ref(b));
    first.join();
    second.join();
    for (auto* results : {&a, &b}) {
        ASSERT_EQ(results->size(), 80u);
        for (std::size_t i = 0; i < results->size(); ++i)
            EXPECT_EQ((*results)[i], i % 2 == 0 ? S_OK : WBEM_E_NOT_FOUND) << i;
    }
}

TEST_F(ExtrasProvider, EnumerationOfUnknownClassesAndMissingArguments) {
    Install();
    plat::wmi::ClientCall client(RPC_C_IMP_LEVEL_IMPERSONATE);
    ComPtr<IWbemServices> provider = Provider();
    ASSERT_TRUE(provider);
    for (const char* cls : {"kalvorn_diskdrive", "KALVORN_BATTERYPACK", "Win32_DiskDrive", ""}) {
        auto sink = ComPtr<CountingSink>(new CountingSink);
        EXPECT_EQ(provider->CreateInstanceEnumAsync(cls, 0, nullptr, sink.Get()), WBEM_S_NO_ERROR);
        EXPECT_EQ(sink->indicated, 0) << cls;
        EXPECT_EQ(sink->statuses, std::vector<HRESULT>{WBEM_S_NO_ERROR}) << cls;
        EXPECT_FALSE(ThreadImpersonating()) << "reverted after " << cls;
    }
    EXPECT_EQ(provider->CreateInstanceEnumAsync("Kalvorn_DiskDrive", 0, nullptr, nullptr),
              WBEM_E_INVALID_PARAMETER);

    ComPtr<IWbemServices> uninitialised = Provider(false);
    auto sink = ComPtr<CountingSink>(new CountingSink);
    EXPECT_EQ(uninitialised->CreateInstanceEnumAsync("Kalvorn_DiskDrive", 0, nullptr, sink.Get()),
              WBEM_E_INVALID_PARAMETER);
    EXPECT_EQ(
        uninitialised->GetObjectAsync("Kalvorn_DiskDrive.Index=\"1\"", 0, nullptr, sink.Get()),
        WBEM_E_INVALID_PARAMETER);
    EXPECT_TRUE(sink->statuses.empty());
}

TEST_F(ExtrasProvider, RetrievalOfPathsItCannotServe) {
    Install();
    plat::wmi::ClientCall client(RPC_C_IMP_LEVEL_IMPERSONATE);
    ComPtr<IWbemServices> provider = Provider();
    ASSERT_TRUE(provider);
    std::string tooLong = "Kalvorn_LCDPanel.Index=\"" + std::string(300, '1') + "\"";
    for (std::string path :
         {std::string("Kalvorn_LCDPanel.Index=\"7\""), std::string("Kalvorn_LCDPanel.Index=7"),
          std::string("Kalvorn_LCDPanel.Index='7'"), std::string("kalvorn_lcdpanel.Index=\"1\""),
          std::string("Win32_DiskDrive.DeviceID=\"1\""), std::string(""), tooLong}) {
        auto sink = ComPtr<CountingSink>(new CountingSink);
        EXPECT_EQ(provider->GetObjectAsync(path.c_str(), 0, nullptr, sink.Get()), WBEM_E_NOT_FOUND)
            << path;
        EXPECT_EQ(sink->indicated, 0) << path;
        EXPECT_EQ(sink->statuses, std::vector<HRESULT>{WBEM_E_NOT_FOUND}) << path;
        EXPECT_FALSE(ThreadImpersonating()) << "reverted after " << path;
    }
    auto sink = ComPtr<CountingSink>(new CountingSink);
    EXPECT_EQ(provider->GetObjectAsync(nullptr, 0, nullptr, sink.Get()), WBEM_E_INVALID_PARAMETER);
    EXPECT_EQ(provider->GetObjectAsync("Kalvorn_LCDPanel.Index=\"1\"", 0, nullptr, nullptr),
              WBEM_E_INVALID_PARAMETER);
    EXPECT_TRUE(sink->statuses.empty());
}

}  // namespace
