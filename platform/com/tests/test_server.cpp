// A small in-process server for the COM runtime's tests: one class with a dispatch interface,
// registered under a ProgID with a version-independent name, and a journal line when the
// module is loaded and unloaded so that a test sees the unload rule at work.
#include "platform/automation/dispatch.h"
#include "platform/com/register.h"
#include "platform/com/server.h"
#include "platform/machine/machine.h"

namespace {

using namespace win;

constexpr CLSID kClsid = plat::ConstGuid("{5A0C3E11-7B2D-4C8E-9F10-2B3C4D5E6F70}");
plat::ModuleCounts gCounts;
HMODULE gModule = nullptr;

void Note(const char* text) {
    if (auto m = plat::ThisMachine()) m->Record("testserver", text);
}

class Pinger final : public plat::Dispatchable<Pinger>, plat::CountedObject {
  public:
    explicit Pinger(plat::ModuleCounts& counts) : plat::CountedObject(counts) {}
    static const plat::DispatchMap<Pinger>& DispMap() {
        static const plat::DispatchMap<Pinger> map{{
            {1, "Ping", DISPATCH_METHOD, {VT_BSTR}, &Pinger::Ping},
        }};
        return map;
    }

  private:
    void Ping(plat::DispCall& call) { call.Return(Variant("pong " + call[0].AsString())); }
};

}  // namespace

KAL_COM_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) gModule = module;
    Note(reason == DLL_PROCESS_ATTACH ? "attach" : "detach");
    return TRUE;
}

KAL_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    return plat::GetClassObjectFor<Pinger>(clsid, kClsid, iid, object, gCounts);
}

KAL_COM_EXPORT HRESULT DllCanUnloadNow() {
    return gCounts.CanUnloadNow();
}

KAL_COM_EXPORT HRESULT DllRegisterServer() {
    plat::com::ClassRegistration reg;
    reg.clsid = kClsid;
    reg.userTypeName = "KalTest Pinger";
    reg.progId = "KalTest.Pinger.1";
    reg.versionIndependentProgId = "KalTest.Pinger";
    return plat::com::RegisterInprocClass(reg, gModule);
}

KAL_COM_EXPORT HRESULT DllUnregisterServer() {
    return plat::com::UnregisterInprocClass(kClsid, "KalTest.Pinger.1", "KalTest.Pinger");
}
