// The KALBasics server: its module counts, class factory and self-registration.
#include "platform/com/register.h"
#include "platform/com/server.h"
#include "views/basics/control/kalstd_ctl.h"

namespace kal::basics {
namespace {

plat::ModuleCounts gCounts;

// What Visual Basic writes for a user control's MiscStatus.
constexpr win::DWORD kControlMiscStatus = 132497;

const plat::com::TypeLibraryInfo& Library() {
    static const plat::com::TypeLibraryInfo library{
        kBasicsLibId,
        1,
        0,
        "KALBasics",
        {{kStdCtlIid, "_KALStdCtl"}, {kStdCtlEventsIid, "__KALStdCtl"}}};
    return library;
}

}  // namespace
}  // namespace kal::basics

using namespace kal::basics;

KAL_COM_EXPORT win::HRESULT DllGetClassObject(win::REFCLSID clsid, win::REFIID iid, void** object) {
    return plat::GetClassObjectFor<KALStdCtl>(clsid, kStdCtlClsid, iid, object, gCounts);
}

KAL_COM_EXPORT win::HRESULT DllCanUnloadNow() {
    return gCounts.CanUnloadNow();
}

KAL_COM_EXPORT win::HRESULT DllRegisterServer() {
    win::HMODULE module = plat::com::ModuleOf(reinterpret_cast<const void*>(&DllCanUnloadNow));
    if (win::FAILED(plat::com::RegisterTypeLibrary(Library(), module)))
        return win::SELFREG_E_TYPELIB;
    plat::com::ClassRegistration control;
    control.clsid = kStdCtlClsid;
    control.userTypeName = kStdCtlProgId;
    control.progId = kStdCtlProgId;
    control.control = true;
    control.miscStatus = kControlMiscStatus;
    control.typeLibrary = kBasicsLibId;
    return plat::com::RegisterInprocClass(control, module);
}

KAL_COM_EXPORT win::HRESULT DllUnregisterServer() {
    win::HRESULT classes = plat::com::UnregisterInprocClass(kStdCtlClsid, kStdCtlProgId);
    win::HRESULT library =
        plat::com::UnregisterTypeLibrary(kBasicsLibId, 1, 0, {kStdCtlIid, kStdCtlEventsIid});
    if (win::FAILED(classes)) return classes;
    return win::FAILED(library) ? win::SELFREG_E_TYPELIB : win::S_OK;
}
