// The server's entry points, its factory, the unload rule and self-registration, on the module
// loaded from a machine's drive as the WMI service loads it.
#include <gtest/gtest.h>

#include <functional>

#include "platform/com/com.h"
#include "platform/com/server.h"
#include "platform/registry/registry.h"
#include "platform/testing/scratch.h"
#include "platform/testing/servers.h"
#include "platform/wmi/wbemcli.h"

namespace {

using namespace win;

// The path on the scratch machine where InstallServer places the module and from which LoadLibrary
// loads it.
constexpr const char* kServerPath = "C:\\WINDOWS\\system32\\wbem\\KALExtras.dll";
constexpr CLSID kProvider = plat::ConstGuid("{AC3AE1FB-8B6D-4700-8405-8F61908C1F70}");
// The same CLSID as kProvider, under HKLM's class registration.
constexpr const char* kClassKey =
    "HKEY_LOCAL_MACHINE\\Software\\Classes\\CLSID\\{AC3AE1FB-8B6D-4700-8405-8F61908C1F70}";

// Records every status and flag pair passed to SetStatus, in order.
class InitSink final : public plat::ComObject<IWbemProviderInitSink> {
  public:
    HRESULT SetStatus(LONG status, LONG flags) override {
        calls.push_back({status, flags});
        return S_OK;
    }
    std::vector<std::pair<LONG, LONG>> calls;
};

class ExtrasServer : public ::testing::Test {
  protected:
    void SetUp() override {
        machine_ = net_.AddMachine("NB-SALES01", "XP");
        net_.UseMachine("NB-SALES01");
        // Installs libKALExtras.so at kServerPath on the selected machine before loading it from
        // there.
        ASSERT_EQ(plat::testing::InstallServer(machine_, kServerPath, "libKALExtras.so", false),
                  S_OK);
        module_ = LoadLibrary(kServerPath);
        ASSERT_NE(module_, nullptr);
        getClassObject_ =
            reinterpret_cast<DllGetClassObjectProc>(GetProcAddress(module_, "DllGetClassObject"));
        canUnloadNow_ =
            reinterpret_cast<DllCanUnloadNowProc>(GetProcAddress(module_, "DllCanUnloadNow"));
        register_ =
            reinterpret_cast<DllRegisterServerProc>(GetProcAddress(module_, "DllRegisterServer"));
        unregister_ = reinterpret_cast<DllUnregisterServerProc>(
            GetProcAddress(module_, "DllUnregisterServer"));
        // All four exports must resolve, or the test stops before any entry point is called.
        ASSERT_TRUE(getClassObject_ && canUnloadNow_ && register_ && unregister_);
    }
    void TearDown() override {
        if (module_) {
            // Runs before FreeLibrary, so any test that still holds a provider or a server lock
            // fails here.
            EXPECT_EQ(canUnloadNow_(), S_OK) << "a test left the module held";
            FreeLibrary(module_);
        }
    }

    // Uses EXPECT rather than ASSERT so it can return a value. On failure it returns a null
    // factory, which callers check with ASSERT_TRUE.
    ComPtr<IClassFactory> Factory() {
        ComPtr<IClassFactory> factory;
        EXPECT_EQ(getClassObject_(kProvider, IID_IClassFactory, factory.VoidAddress()), S_OK);
        return factory;
    }

    // A REG_SZ value below the class key, or "<none>".
    std::string ClassValue(const char* subKey, const char* name) {
        // Adding 19 skips the "HKEY_LOCAL_MACHINE\\" prefix, since RegOpenKeyEx takes the root
        // separately. The subKey, such as "\\InprocServer32", is appended.
        std::string path = std::string(kClassKey + 19) + subKey;
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return "<none>";
        char data[300] = {};
        DWORD size = sizeof data, type = 0;
        LONG rc = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
        RegCloseKey(key);
        if (rc != ERROR_SUCCESS || type != REG_SZ) return "<none>";
        return data;
    }

    std::string ClassKeyText() {
        std::string text;
        // The export of the whole class key is text that can be compared between two
        // registrations.
        if (!plat::registry::ExportText(*machine_, kClassKey, text)) return "<none>";
        return text;
    }

    plat::testing::ScratchNetwork net_;
    plat::MachinePtr machine_;
    plat::com::Apartment apartment_{COINIT_MULTITHREADED};
    HMODULE module_ = nullptr;
    DllGetClassObjectProc getClassObject_ = nullptr;
    DllCanUnloadNowProc canUnloadNow_ = nullptr;
    DllRegisterServerProc register_ = nullptr;
    DllUnregisterServerProc unregister_ = nullptr;
};

TEST_F(ExtrasServer, ClassObjectOnlyForItsClassAndItsInterfaces) {
    // A marker showing whether DllGetClassObject wrote to the out pointer at all.
    void* const untouched = reinterpret_cast<void*>(0x1234);
    struct Case {
        CLSID clsid;
        IID iid;
        HRESULT result;
        bool written;  // *ppv written (null on failure)
    } cases[] = {
        {kProvider, IID_IClassFactory, S_OK, true},
        {kProvider, IID_IUnknown, S_OK, true},
        {kProvider, IID_IWbemServices, E_NOINTERFACE, true},
        {CLSID_WbemLocator, IID_IClassFactory, E_FAIL, false},
    };
    for (const auto& c : cases) {
        void* object = untouched;
        EXPECT_EQ(getClassObject_(c.clsid, c.iid, &object), c.result);
        // An unknown CLSID gives E_FAIL and leaves the out pointer exactly as it was.
        if (!c.written) {
            EXPECT_EQ(object, untouched);
        } else if (c.result == S_OK) {
            ASSERT_NE(object, nullptr);
            // The caller holds the only reference: its release destroys the factory.
            EXPECT_EQ(static_cast<IUnknown*>(object)->Release(), 0u);
        } else {
            // A known CLSID with an unsupported interface still writes null.
            EXPECT_EQ(object, nullptr);
        }
    }
}

TEST_F(ExtrasServer, ModuleStaysWhileAProviderLivesOrALockIsHeld) {
    EXPECT_EQ(canUnloadNow_(), S_OK);
    ComPtr<IClassFactory> factory = Factory();
    ASSERT_TRUE(factory);
    // The factory from DllGetClassObject adds nothing to what DllCanUnloadNow counts.
    EXPECT_EQ(canUnloadNow_(), S_OK) << "a factory alone keeps nothing";

    ComPtr<IWbemServices> provider;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IWbemServices, provider.VoidAddress()), S_OK);
    // A live provider object holds the module until it is released.
    EXPECT_EQ(canUnloadNow_(), S_FALSE);
    provider = nullptr;
    EXPECT_EQ(canUnloadNow_(), S_OK);

    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(canUnloadNow_(), S_FALSE);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    EXPECT_EQ(canUnloadNow_(), S_OK);

    // An unbalanced unlock has no floor: the count goes below zero and holds the module too.
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    // The count is now -1, which is nonzero, so the module is held. One lock brings it back to 0.
    EXPECT_EQ(canUnloadNow_(), S_FALSE);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(canUnloadNow_(), S_OK);
}

TEST_F(ExtrasServer, FactoryRefusesAggregationAndLeavesNoProviderBehind) {
    ComPtr<IClassFactory> factory = Factory();
    ASSERT_TRUE(factory);
    ComPtr<IWbemServices> outer;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IWbemServices, outer.VoidAddress()), S_OK);

    void* object = reinterpret_cast<void*>(0x1234);
    // An outer object is refused with CLASS_E_NOAGGREGATION, and the out pointer is nulled.
    EXPECT_EQ(factory->CreateInstance(outer.Get(), IID_IWbemServices, &object),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    // Releasing the outer provider here lets the final unload check reflect only the failed
    // creation below.
    outer = nullptr;

    object = reinterpret_cast<void*>(0x1234);
    // The object is created, does not offer IClassFactory, and is destroyed again before the call
    // returns.
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(canUnloadNow_(), S_OK) << "the provider without the interface is destroyed";
}

TEST_F(ExtrasServer, ProviderIdentityIsItsInitFaceAndItHoldsItsNamespace) {
    ComPtr<IWbemServices> services;
    ASSERT_EQ(Factory()->CreateInstance(nullptr, IID_IWbemServices, services.VoidAddress()), S_OK);
    ComPtr<IUnknown> identity;
    ComPtr<IWbemProviderInit> init;
    ASSERT_EQ(services.As(identity), S_OK);
    ASSERT_EQ(services.As(init), S_OK);
    // IUnknown identity is the IWbemProviderInit pointer and not the IWbemServices one; both
    // interfaces are on one object.
    EXPECT_EQ(static_cast<void*>(identity.Get()), static_cast<void*>(init.Get()));
    EXPECT_NE(static_cast<void*>(identity.Get()), static_cast<void*>(services.Get()));
    ComPtr<IClassFactory> none;
    EXPECT_EQ(services.As(none), E_NOINTERFACE);

    // A one-class cimv2 definition is written on the machine before the connection.
    net_.WriteFile(machine_, "wmi/root_cimv2.mof", "class Win32_Nothing { [key] string Name; };");
    ComPtr<IWbemLocator> locator;
    ASSERT_EQ(plat::com::CreateInstance(CLSID_WbemLocator, locator), S_OK);
    ComPtr<IWbemServices> nspace;
    ASSERT_EQ(locator->ConnectServer("root\\cimv2", nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                     nspace.GetAddressOf()),
              S_OK);
    // AddRef followed by Release returns the current reference count and leaves it unchanged.
    auto refs = [&] {
        nspace->AddRef();
        return nspace->Release();
    };
    ULONG before = refs();
    auto sink = ComPtr<InitSink>(new InitSink);
    // Initialize reports WBEM_S_INITIALIZED with flags 0 exactly once and keeps one extra
    // reference on the namespace.
    EXPECT_EQ(
        init->Initialize(nullptr, 0, "root\\cimv2", nullptr, nspace.Get(), nullptr, sink.Get()),
        WBEM_S_NO_ERROR);
    EXPECT_EQ(sink->calls, (std::vector<std::pair<LONG, LONG>>{{WBEM_S_INITIALIZED, 0}}));
    EXPECT_EQ(refs(), before + 1);
    // Dropping all three interfaces destroys the provider, which must release its namespace
    // reference.
    identity = nullptr;
    init = nullptr;
    services = nullptr;
    EXPECT_EQ(refs(), before) << "the namespace is released with the provider";
}

TEST_F(ExtrasServer, EveryOtherOperationIsRefusedWithoutTouchingItsOutputs) {
    ComPtr<IWbemServices> p;
    ASSERT_EQ(Factory()->CreateInstance(nullptr, IID_IWbemServices, p.VoidAddress()), S_OK);
    // Every out pointer starts at the same marker, so any write through one of them would show up
    // below.
    auto* marker = reinterpret_cast<IWbemClassObject*>(0x1234);
    IWbemClassObject* object = marker;
    IWbemServices* services = reinterpret_cast<IWbemServices*>(0x1234);
    IEnumWbemClassObject* en = reinterpret_cast<IEnumWbemClassObject*>(0x1234);
    IWbemCallResult* call = reinterpret_cast<IWbemCallResult*>(0x1234);
    IWbemObjectSink* sinkOut = reinterpret_cast<IWbemObjectSink*>(0x1234);
    std::vector<std::function<HRESULT()>> ops = {
        [&] { return p->OpenNamespace("x", 0, nullptr, &services, &call); },
        [&] { return p->CancelAsyncCall(nullptr); },
        [&] { return p->QueryObjectSink(0, &sinkOut); },
        [&] { return p->GetObject("Kalvorn_LCDPanel.Index=\"1\"", 0, nullptr, &object, &call); },
        [&] { return p->PutClass(nullptr, 0, nullptr, &call); },
        [&] { return p->PutClassAsync(nullptr, 0, nullptr, nullptr); },
        [&] { return p->DeleteClass("Kalvorn_LCDPanel", 0, nullptr, &call); },
        [&] { return p->DeleteClassAsync("Kalvorn_LCDPanel", 0, nullptr, nullptr); },
        [&] { return p->CreateClassEnum(nullptr, 0, nullptr, &en); },
        [&] { return p->CreateClassEnumAsync(nullptr, 0, nullptr, nullptr); },
        [&] { return p->PutInstance(nullptr, 0, nullptr, &call); },
        [&] { return p->PutInstanceAsync(nullptr, 0, nullptr, nullptr); },
        [&] { return p->DeleteInstance("Kalvorn_LCDPanel.Index=\"1\"", 0, nullptr, &call); },
        [&] { return p->DeleteInstanceAsync("Kalvorn_LCDPanel.Index=\"1\"", 0, nullptr, nullptr); },
        [&] { return p->CreateInstanceEnum("Kalvorn_LCDPanel", 0, nullptr, &en); },
        [&] { return p->ExecQuery("WQL", "select * from Kalvorn_LCDPanel", 0, nullptr, &en); },
        [&] {
            return p->ExecQueryAsync("WQL", "select * from Kalvorn_LCDPanel", 0, nullptr, nullptr);
        },
        [&] { return p->ExecNotificationQuery("WQL", "x", 0, nullptr, &en); },
        [&] { return p->ExecNotificationQueryAsync("WQL", "x", 0, nullptr, nullptr); },
        [&] { return p->ExecMethod("x", "M", 0, nullptr, nullptr, &object, &call); },
        [&] { return p->ExecMethodAsync("x", "M", 0, nullptr, nullptr, nullptr); },
    };
    // Each operation beyond instance provision must be refused with WBEM_E_NOT_SUPPORTED; the
    // index identifies the failing one.
    for (std::size_t i = 0; i < ops.size(); ++i) EXPECT_EQ(ops[i](), WBEM_E_NOT_SUPPORTED) << i;
    EXPECT_EQ(object, marker);
    EXPECT_EQ(services, reinterpret_cast<IWbemServices*>(0x1234));
    EXPECT_EQ(en, reinterpret_cast<IEnumWbemClassObject*>(0x1234));
    EXPECT_EQ(call, reinterpret_cast<IWbemCallResult*>(0x1234));
    EXPECT_EQ(sinkOut, reinterpret_cast<IWbemObjectSink*>(0x1234));
}

TEST_F(ExtrasServer, RegistersItsClassOnceAndUnregistersCleanly) {
    // Unregistering something that was never registered still succeeds and creates no key.
    EXPECT_EQ(unregister_(), S_OK) << "never registered";
    EXPECT_EQ(ClassKeyText(), "<none>");

    ASSERT_EQ(register_(), S_OK);
    // A null name reads the default value of the class key.
    EXPECT_EQ(ClassValue("", nullptr), "WMI Sample Instance Provider");
    EXPECT_EQ(ClassValue("\\InprocServer32", nullptr), kServerPath);
    EXPECT_EQ(ClassValue("\\InprocServer32", "ThreadingModel"), "Both");
    std::string once = ClassKeyText();
    // A second registration leaves the exported key text identical.
    ASSERT_EQ(register_(), S_OK);
    EXPECT_EQ(ClassKeyText(), once);

    // The registered class is what COM creates the provider from.
    ComPtr<IWbemProviderInit> made;
    // COM finds the module through the registration just written and creates the provider from it.
    EXPECT_EQ(plat::com::CreateInstance(kProvider, made), S_OK);
    made = nullptr;

    // Unregistering removes the whole class key.
    EXPECT_EQ(unregister_(), S_OK);
    EXPECT_EQ(ClassKeyText(), "<none>");
}

TEST_F(ExtrasServer, RegistrationThatCannotWriteReportsFailure) {
    // Denies writes under HKLM\SOFTWARE\Classes on this machine.
    net_.WriteFile(machine_, "machine.ini",
                   "[identity]\nos = XP\n[registry.deny]\nHKLM\\SOFTWARE\\Classes = write\n");
    // A registration that cannot write returns SELFREG_E_CLASS and leaves no partial key.
    // Unregistering afterwards still succeeds.
    EXPECT_EQ(register_(), SELFREG_E_CLASS);
    EXPECT_EQ(ClassKeyText(), "<none>");
    EXPECT_EQ(unregister_(), S_OK);
}

}  // namespace
