// The KALPieces server: its module counts, class factory and self-registration.
#include "platform/com/register.h"
#include "platform/com/server.h"
#include "views/parts/control/kalparts_ctl.h"

namespace kal::parts {
namespace {

plat::ModuleCounts gCounts;

// What Visual Basic writes for a user control's MiscStatus.
constexpr win::DWORD kControlMiscStatus = 132497;

const plat::com::TypeLibraryInfo& Library() {
    static const plat::com::TypeLibraryInfo library{
        kPiecesLibId,
        1,
        0,
        "KALPieces",
        {{kPartsCtlIid, "_KALPartsCtl"}, {kPartsCtlEventsIid, "__KALPartsCtl"}}};
    return library;
}

}  // namespace
}  // namespace kal::parts

using namespace kal::parts;

KAL_COM_EXPORT win::HRESULT DllGetClassObject(win::REFCLSID clsid, win::REFIID iid, void** object) {
    return plat::GetClassObjectFor<KALPartsCtl>(clsid, kPartsCtlClsid, iid, object, gCounts);
}

KAL_COM_EXPORT win::HRESULT DllCanUnloadNow() {
    return gCounts.CanUnloadNow();
}

KAL_COM_EXPORT win::HRESULT DllRegisterServer() {
    win::HMODULE module = plat::com::ModuleOf(reinterpret_cast<const void*>(&DllCanUnloadNow));
    if (win::FAILED(plat::com::RegisterTypeLibrary(Library(), module)))
        return win::SELFREG_E_TYPELIB;
    plat::com::ClassRegistration control;
    control.clsid = kPartsCtlClsid;
    control.userTypeName = kPartsCtlProgId;
    control.progId = kPartsCtlProgId;
    control.control = true;
    control.miscStatus = kControlMiscStatus;
    control.typeLibrary = kPiecesLibId;
    return plat::com::RegisterInprocClass(control, module);
}

KAL_COM_EXPORT win::HRESULT DllUnregisterServer() {
    win::HRESULT classes = plat::com::UnregisterInprocClass(kPartsCtlClsid, kPartsCtlProgId);
    win::HRESULT library =
        plat::com::UnregisterTypeLibrary(kPiecesLibId, 1, 0, {kPartsCtlIid, kPartsCtlEventsIid});
    if (win::FAILED(classes)) return classes;
    return win::FAILED(library) ? win::SELFREG_E_TYPELIB : win::S_OK;
}
