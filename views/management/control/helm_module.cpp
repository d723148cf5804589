// The management view's server, built once for each edition: KAL_STEWARD_QD and
// KAL_STEWARD_ZEL select the QD and Zel editions.
#include "platform/com/register.h"
#include "platform/com/server.h"
#include "views/management/control/helm_ctl.h"

namespace kal::management {

const HelmEdition& ThisEdition() {
#if defined(KAL_STEWARD_QD)
    return StewardQDEdition();
#elif defined(KAL_STEWARD_ZEL)
    return StewardZelEdition();
#else
    return StewardEdition();
#endif
}

}  // namespace kal::management

namespace {

plat::ModuleCounts gCounts;

// What Visual Basic writes for a user control's MiscStatus.
constexpr win::DWORD kControlMiscStatus = 132497;

}  // namespace

using kal::management::ThisEdition;

KAL_COM_EXPORT win::HRESULT DllGetClassObject(win::REFCLSID clsid, win::REFIID iid, void** object) {
    return plat::GetClassObjectFor<kal::management::KALHelmCtl>(clsid, ThisEdition().clsid, iid,
                                                                object, gCounts);
}

KAL_COM_EXPORT win::HRESULT DllCanUnloadNow() {
    return gCounts.CanUnloadNow();
}

KAL_COM_EXPORT win::HRESULT DllRegisterServer() {
    win::HMODULE module = plat::com::ModuleOf(reinterpret_cast<const void*>(&DllCanUnloadNow));
    const auto& edition = ThisEdition();
    if (win::FAILED(plat::com::RegisterTypeLibrary(edition.library, module)))
        return win::SELFREG_E_TYPELIB;
    plat::com::ClassRegistration control;
    control.clsid = edition.clsid;
    control.userTypeName = edition.progId;
    control.progId = edition.progId;
    control.control = true;
    control.miscStatus = kControlMiscStatus;
    control.typeLibrary = edition.library.libid;
    return plat::com::RegisterInprocClass(control, module);
}

KAL_COM_EXPORT win::HRESULT DllUnregisterServer() {
    const auto& edition = ThisEdition();
    win::HRESULT classes = plat::com::UnregisterInprocClass(edition.clsid, edition.progId);
    std::vector<win::IID> interfaces;
    for (const auto& i : edition.library.interfaces) interfaces.push_back(i.iid);
    win::HRESULT library = plat::com::UnregisterTypeLibrary(
        edition.library.libid, edition.library.major, edition.library.minor, interfaces);
    if (win::FAILED(classes)) return classes;
    return win::FAILED(library) ? win::SELFREG_E_TYPELIB : win::S_OK;
}
