// The KALReach server: its module counts, class factories and self-registration.
#include "platform/com/server.h"
#include "shell/common/access_contract.h"
#include "shell/common/control_registration.h"
#include "shell/reach/reach_ctrl.h"

namespace kal::reach {
namespace {

// Counts shared by the class factory and DllCanUnloadNow.
plat::ModuleCounts gCounts;

// Built once on first use and kept for the module's life. The same description drives the class
// factory, registration and unregistration.
const shell::AccessControlServer& Server() {
    static const shell::AccessControlServer server{
        {plat::ConstGuid("{A017B34F-A7E6-47BA-81C2-FD786F535C67}"),
         1,
         0,
         "KALREACH ActiveX Control module",
         {{kReachDispIid, "_DKALReach"}, {kReachEventsIid, "_DKALReachEvents"}}},
        kReachClsid,
        kReachProgId,
        "KALReach Control",
        0x20591,
        plat::ConstGuid("{1FA75782-1C7D-4F56-A7A3-5BE40BA13789}"),
        "KALREACH.KALReachPropPage.1",
        "KALReach Property Page"};
    return server;
}

}  // namespace
}  // namespace kal::reach

using namespace kal::reach;

// Hands out CKALReachCtrl objects built with gCounts.
KAL_COM_EXPORT win::HRESULT DllGetClassObject(win::REFCLSID clsid, win::REFIID iid, void** object) {
    return kal::shell::GetAccessControlClassObject<CKALReachCtrl>(Server(), clsid, iid, object,
                                                                  gCounts);
}

KAL_COM_EXPORT win::HRESULT DllCanUnloadNow() { return gCounts.CanUnloadNow(); }

KAL_COM_EXPORT win::HRESULT DllRegisterServer() {
    // The module handle comes from the address of one of this library's own exports, so
    // registration records this library's path.
    return kal::shell::RegisterAccessControl(Server(), plat::com::ModuleOf(reinterpret_cast<const void*>(&DllCanUnloadNow)));
}

KAL_COM_EXPORT win::HRESULT DllUnregisterServer() { return kal::shell::UnregisterAccessControl(Server()); }
