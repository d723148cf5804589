/*
 * Exercises the COM layer end to end under gtest: ComObject reference counting and interface
 * answers, per-thread apartment initialisation, GUID text, class creation through a machine's
 * registry, loading and unloading of an in-process server, component categories, and type library
 * registration. The ComMachine fixture builds a scratch network with one machine, PC1, and makes
 * it current, so registry calls and Windows paths resolve on it. Server tests install the built
 * test library on that machine as a symbolic link and register it by running the regsvr32 tool as
 * a child process. They then check the outcome through the registry and the machine's journals.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/automation/dispatch.h"
#include "platform/automation/vb.h"
#include "platform/base/codepage.h"
#include "platform/com/com.h"
#include "platform/com/module.h"
#include "platform/com/register.h"
#include "platform/registry/registry.h"
#include "platform/testing/scratch.h"

namespace {

using namespace win;
namespace fs = std::filesystem;
using plat::testing::ScratchNetwork;

// The class the test server library registers, as the checks after its registration read back.
constexpr CLSID kPinger = plat::ConstGuid("{5A0C3E11-7B2D-4C8E-9F10-2B3C4D5E6F70}");
constexpr const char* kServerPath = "C:\\Program Files\\KalTest\\KALTEST.DLL";

// Installs the test server on a machine's drive as a link to the build, as the sample network's
// set-up installs the project's servers.
void Install(const plat::MachinePtr& m, std::string_view windowsPath, std::string_view library) {
    auto host = m->HostPath(windowsPath);
    ASSERT_TRUE(host);
    fs::create_directories(host->parent_path());
    fs::create_symlink(plat::testing::BinPath(library), *host);
}

// Runs regsvr32 in a shell with KAL_MACHINE set to the machine's folder, so the tool sees that
// machine. Single quotes keep backslashes and spaces intact. The result is the exit code, or -1
// when the tool did not exit normally.
int RunTool(const plat::MachinePtr& m, const std::string& args) {
    std::string cmd = "KAL_MACHINE='" + m->Folder().string() + "' KAL_DESKTOP=scripted '" +
                      plat::testing::BinPath("regsvr32").string() + "' " + args + " 2>/dev/null";
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Distinct markers let tests tell a missing key ("<no key>") from a key without that value ("<no
// value>"). One byte of the buffer is kept back for the terminator.
std::string ReadText(const std::string& keyPath, const char* name = "") {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "<no key>";
    char buf[512] = {};
    DWORD size = sizeof buf - 1;
    LONG rc = RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? std::string(buf) : "<no value>";
}

std::string ClassKey(const CLSID& clsid) {
    return "Software\\Classes\\CLSID\\" + GuidText(clsid);
}

// ---- objects and apartments

class Probe final : public plat::ComObject<IClassFactory> {
  public:
    explicit Probe(bool& destroyed) : destroyed_(destroyed) {}
    ~Probe() override { destroyed_ = true; }
    HRESULT CreateInstance(IUnknown*, REFIID, void**) override { return E_NOTIMPL; }
    HRESULT LockServer(BOOL) override { return S_OK; }

  private:
    bool& destroyed_;
};

TEST(ComObject, CountsReferencesAndAnswersOnlyItsInterfaces) {
    bool destroyed = false;
    auto* probe = new Probe(destroyed);
    EXPECT_EQ(probe->AddRef(), 1u);
    // Set to a non-null value so the test can see that a refused QueryInterface clears it.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(probe->QueryInterface(IID_IDispatch, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    ASSERT_EQ(probe->QueryInterface(IID_IUnknown, &out), S_OK);
    // QueryInterface added a reference, so releasing it brings the count from 2 back to 1.
    EXPECT_EQ(static_cast<IUnknown*>(out)->Release(), 1u);

    // Eight threads each make 10000 AddRef and Release pairs while the test holds one reference.
    // The count must never reach zero in between, which only holds if the updates are atomic.
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                probe->AddRef();
                probe->Release();
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(probe->Release(), 0u);
    EXPECT_TRUE(destroyed);
}

// Runs on a fresh thread so the test thread's apartment state is left untouched.
TEST(Apartment, AnswersPerThreadAndBalances) {
    std::thread([] {
        CLSID any{};
        void* out = nullptr;
        EXPECT_EQ(CoCreateInstance(any, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &out),
                  CO_E_NOTINITIALIZED);
        EXPECT_EQ(CoInitialize(nullptr), S_OK);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
        // The S_OK and S_FALSE initialisations each need a CoUninitialize; the refused
        // RPC_E_CHANGED_MODE call adds none. The thread therefore stays initialised after the
        // first call and not after the second.
        CoUninitialize();
        EXPECT_TRUE(plat::com::ThreadInitialized());
        CoUninitialize();
        EXPECT_FALSE(plat::com::ThreadInitialized());
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED),
                  S_OK);  // a new mode after the last
        CoUninitialize();
    }).join();
}

// The braced GUID text has 38 characters plus a terminator. A 38-unit buffer is refused with 0,
// and 40 units give 39, the terminator included.
TEST(Guid, StringFromGuid2NeedsRoomForTheTerminator) {
    WCHAR buf[40];
    EXPECT_EQ(StringFromGUID2(IID_IDispatch, buf, 38), 0);
    ASSERT_EQ(StringFromGUID2(IID_IDispatch, buf, 40), 39);
    EXPECT_EQ(WideToAnsi(buf), "{00020400-0000-0000-C000-000000000046}");
}

// ---- creation through the registry

class ComMachine : public ::testing::Test {
  protected:
    // UseMachine makes PC1 current, so the registry and module calls in each test act on it.
    void SetUp() override {
        machine_ = net_.AddMachine("PC1");
        net_.UseMachine("PC1");
    }
    ScratchNetwork net_;
    plat::MachinePtr machine_;
    plat::com::Apartment apartment_;
};

TEST_F(ComMachine, UnknownClassesAndProgIdsAreRefused) {
    void* out = nullptr;
    EXPECT_EQ(CoCreateInstance(kPinger, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &out),
              REGDB_E_CLASSNOTREG);
    CLSID clsid;
    EXPECT_EQ(CLSIDFromProgID("KalTest.Pinger", &clsid), CO_E_CLASSSTRING);
    // A ProgID that is only the suffix, with an empty component name, is refused like any unknown
    // name.
    EXPECT_EQ(CLSIDFromProgID(".clsResources", &clsid), CO_E_CLASSSTRING);
    // A ProgID is one key: it cannot reach another part of the classes tree.
    net_.ImportRegistry(machine_,
                        "[HKEY_LOCAL_MACHINE\\Software\\Classes\\CLSID\\X\\CLSID]\n"
                        "@=\"{5A0C3E11-7B2D-4C8E-9F10-2B3C4D5E6F70}\"\n");
    EXPECT_EQ(CLSIDFromProgID("CLSID\\X", &clsid), CO_E_CLASSSTRING);
    EXPECT_THROW(vb::CreateObject("KalTest.Pinger"), vb::Error);
    // The call is repeated to inspect the error: number 429 with Visual Basic's wording.
    try {
        vb::CreateObject("KalTest.Pinger");
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number(), 429);
        EXPECT_EQ(e.Description(), "ActiveX component can't create object");
    }
}

// The class is registered, but its file is absent on the machine. Creation then fails with
// ERROR_MOD_NOT_FOUND rather than REGDB_E_CLASSNOTREG.
TEST_F(ComMachine, RegisteredServerWithoutItsFileIsNotFound) {
    net_.ImportRegistry(machine_,
                        "[HKEY_LOCAL_MACHINE\\Software\\Classes\\CLSID\\"
                        "{5A0C3E11-7B2D-4C8E-9F10-2B3C4D5E6F70}\\InprocServer32]\n"
                        "@=\"C:\\\\Program Files\\\\Gone\\\\GONE.DLL\"\n");
    void* out = nullptr;
    EXPECT_EQ(CoCreateInstance(kPinger, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &out),
              HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
}

TEST_F(ComMachine, RegsvrRegistersCreatesAndUnregisters) {
    Install(machine_, kServerPath, "libkalcomtestserver.so");
    // /s runs silently; exit code 0 means DllRegisterServer succeeded.
    ASSERT_EQ(RunTool(machine_, "/s '" + std::string(kServerPath) + "'"), 0);
    EXPECT_EQ(ReadText(ClassKey(kPinger) + "\\InprocServer32"), kServerPath);
    EXPECT_EQ(ReadText(ClassKey(kPinger) + "\\InprocServer32", "ThreadingModel"), "Apartment");

    // The version-independent ProgID leads through CurVer; names compare without case.
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID("kaltest.pinger", &clsid), S_OK);
    EXPECT_EQ(clsid, kPinger);

    auto pinger = vb::CreateObject("KalTest.Pinger.1");
    EXPECT_EQ(vb::CStr(vb::Invoke(pinger, "ping", DISPATCH_METHOD, {"x"})), "pong x");

    // A live object keeps the server; its last release lets it go. (regsvr32's own process
    // loaded and unloaded it too: only this process's events after its run count.)
    auto events = [&, before = machine_->Journal("testserver").size() - 1] {
        auto all = machine_->Journal("testserver");
        return std::vector<std::string>(all.begin() + static_cast<long>(before), all.end());
    };
    // While pinger is alive, freeing unused libraries must not unload the server.
    CoFreeUnusedLibraries();
    EXPECT_EQ(events(), (std::vector<std::string>{"attach"}));
    pinger = nullptr;
    CoFreeUnusedLibraries();
    EXPECT_EQ(events(), (std::vector<std::string>{"attach", "detach"}));

    // So does a lock, until it is matched.
    ComPtr<IClassFactory> factory;
    // Getting the class object loads the server again (the third event). The lock then keeps it
    // loaded after the factory is released, so the count stays at 3.
    ASSERT_EQ(CoGetClassObject(kPinger, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               factory.VoidAddress()),
              S_OK);
    factory->LockServer(TRUE);
    factory = nullptr;
    CoFreeUnusedLibraries();
    EXPECT_EQ(events().size(), 3u);
    // The server is still loaded, so this adds no attach. Unlocking lets the next
    // CoFreeUnusedLibraries unload it, giving the fourth event.
    ASSERT_EQ(CoGetClassObject(kPinger, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               factory.VoidAddress()),
              S_OK);
    factory->LockServer(FALSE);
    factory = nullptr;
    CoFreeUnusedLibraries();
    EXPECT_EQ(events(), (std::vector<std::string>{"attach", "detach", "attach", "detach"}));

    // After /u the class and its ProgID are both unknown again.
    ASSERT_EQ(RunTool(machine_, "/u /s '" + std::string(kServerPath) + "'"), 0);
    void* out = nullptr;
    EXPECT_EQ(CoCreateInstance(kPinger, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &out),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CLSIDFromProgID("KalTest.Pinger", &clsid), CO_E_CLASSSTRING);
}

// Without /s the outcome goes to a message box recorded in the "msgbox" journal. The silent
// failure adds none, so three boxes remain: success, a failed load (exit code 3) and no name (exit
// code 1).
TEST_F(ComMachine, RegsvrShowsItsOutcomeUnlessSilent) {
    Install(machine_, kServerPath, "libkalcomtestserver.so");
    EXPECT_EQ(RunTool(machine_, "'" + std::string(kServerPath) + "'"), 0);
    EXPECT_EQ(RunTool(machine_, "/s 'C:\\Nowhere\\X.DLL'"), 3);
    EXPECT_EQ(RunTool(machine_, "'C:\\Nowhere\\X.DLL'"), 3);
    EXPECT_EQ(RunTool(machine_, ""), 1);
    auto boxes = machine_->Journal("msgbox");
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_NE(
        boxes[0].find("DllRegisterServer in C:\\Program Files\\KalTest\\KALTEST.DLL succeeded."),
        std::string::npos);
    EXPECT_NE(boxes[1].find("LoadLibrary(\"C:\\Nowhere\\X.DLL\") failed"), std::string::npos);
    EXPECT_NE(boxes[2].find("No DLL name specified."), std::string::npos);
}

// One host library installed under a different Windows path on each machine. MachineScope makes m
// current, and registration writes the path the module was loaded from on that machine.
TEST_F(ComMachine, EachMachineRegistersItsOwnPathOfOneLibrary) {
    auto other = net_.AddMachine("PC2");
    Install(machine_, kServerPath, "libkalcomtestserver.so");
    Install(other, "C:\\Elsewhere\\T.DLL", "libkalcomtestserver.so");
    for (auto& [m, path] :
         {std::pair{machine_, kServerPath}, std::pair{other, "C:\\Elsewhere\\T.DLL"}}) {
        plat::MachineScope scope(m);
        HMODULE module = LoadLibrary(path);
        ASSERT_NE(module, nullptr);
        auto reg =
            reinterpret_cast<DllRegisterServerProc>(GetProcAddress(module, "DllRegisterServer"));
        ASSERT_NE(reg, nullptr);
        EXPECT_EQ(reg(), S_OK);
        char own[260];
        EXPECT_EQ(GetModuleFileName(module, own, sizeof own), std::string_view(path).size());
        EXPECT_STREQ(own, path);
        EXPECT_EQ(ReadText(ClassKey(kPinger) + "\\InprocServer32"), path);
        EXPECT_TRUE(FreeLibrary(module));
    }
}

// A second load, even in another letter case, gives the same handle and keeps the name of the
// first load. The module stays until both loads are freed, and a further FreeLibrary fails.
TEST_F(ComMachine, ALibraryLoadedAgainIsOneModuleUntilEveryLoadIsFreed) {
    Install(machine_, kServerPath, "libkalcomtestserver.so");
    HMODULE first = LoadLibrary(kServerPath);
    ASSERT_NE(first, nullptr);
    HMODULE again = LoadLibrary("c:\\program files\\kaltest\\kaltest.dll");
    EXPECT_EQ(again, first);
    char name[260];
    EXPECT_GT(GetModuleFileName(again, name, sizeof name), 0u);
    EXPECT_STREQ(name, kServerPath);  // as first loaded
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_NE(GetProcAddress(again, "DllRegisterServer"), nullptr);
    EXPECT_TRUE(FreeLibrary(again));
    EXPECT_EQ(GetProcAddress(again, "DllRegisterServer"), nullptr);
    EXPECT_FALSE(FreeLibrary(again));
}

// ---- categories and type libraries

TEST_F(ComMachine, CategoriesAreRegisteredAndClassesMarked) {
    // The categories manager is built in, so it can be created without any server installed.
    ComPtr<ICatRegister> cats;
    ASSERT_EQ(plat::com::CreateInstance(CLSID_StdComponentCategoriesMgr, cats), S_OK);
    // Locale 1033 becomes the value name "409" under the category key.
    CATEGORYINFO info{CATID_SafeForScripting, 1033, {}};
    std::u16string text = u"Controls that are safely scriptable";
    std::copy(text.begin(), text.end(), info.szDescription);
    ASSERT_EQ(cats->RegisterCategories(1, &info), S_OK);
    std::string catKey =
        "Software\\Classes\\Component Categories\\" + GuidText(CATID_SafeForScripting);
    EXPECT_EQ(ReadText(catKey, "409"), "Controls that are safely scriptable");

    CATID both[] = {CATID_SafeForScripting, CATID_SafeForInitializing};
    ASSERT_EQ(cats->RegisterClassImplCategories(kPinger, 2, both), S_OK);
    std::string impl = ClassKey(kPinger) + "\\Implemented Categories\\";
    // Marks are empty keys: the key exists but has no default value.
    EXPECT_EQ(ReadText(impl + GuidText(CATID_SafeForInitializing)), "<no value>");
    // With a count of 1 only the first entry, SafeForScripting, is removed.
    ASSERT_EQ(cats->UnRegisterClassImplCategories(kPinger, 1, both), S_OK);
    EXPECT_EQ(ReadText(impl + GuidText(CATID_SafeForScripting)), "<no key>");
    // Unmarking both succeeds although SafeForScripting is already gone. Removing the last entry
    // also removes the Implemented Categories key.
    ASSERT_EQ(cats->UnRegisterClassImplCategories(kPinger, 2, both), S_OK);
    EXPECT_EQ(ReadText(ClassKey(kPinger) + "\\Implemented Categories"), "<no key>");
    EXPECT_EQ(ReadText(catKey, "409"), "Controls that are safely scriptable");  // stays
}

TEST_F(ComMachine, TypeLibraryRegistrationAndItsRemoval) {
    Install(machine_, kServerPath, "libkalcomtestserver.so");
    HMODULE module = LoadLibrary(kServerPath);
    ASSERT_NE(module, nullptr);
    constexpr GUID lib = plat::ConstGuid("{A017B34F-A7E6-47BA-81C2-FD786F535C67}");
    constexpr IID itf = plat::ConstGuid("{ED8E59BE-7962-4CB7-BE94-0D5589DF95EC}");
    plat::com::TypeLibraryInfo info{lib, 1, 0, "Test library", {{itf, "_DTest"}}};
    ASSERT_EQ(plat::com::RegisterTypeLibrary(info, module), S_OK);
    std::string libKey = "Software\\Classes\\TypeLib\\" + GuidText(lib);
    EXPECT_EQ(ReadText(libKey + "\\1.0"), "Test library");
    EXPECT_EQ(ReadText(libKey + "\\1.0\\0\\win32"), kServerPath);
    EXPECT_EQ(ReadText("Software\\Classes\\Interface\\" + GuidText(itf) + "\\TypeLib"),
              GuidText(lib));

    // Removing the only version also removes the library key and the interface key.
    EXPECT_EQ(plat::com::UnregisterTypeLibrary(lib, 1, 0, {itf}), S_OK);
    EXPECT_EQ(ReadText(libKey), "<no key>");
    EXPECT_EQ(ReadText("Software\\Classes\\Interface\\" + GuidText(itf)), "<no key>");
    // The version key is gone now, so a second removal is refused.
    EXPECT_EQ(plat::com::UnregisterTypeLibrary(lib, 1, 0, {itf}), TYPE_E_REGISTRYACCESS);
    FreeLibrary(module);
}

}  // namespace
