// The KALFar server: its module counts, class factories and self-registration.
#include "platform/com/server.h"
#include "shell/common/control_registration.h"
#include "shell/far/far_ctrl.h"

namespace kal::far {
namespace {

// The module's counts, handed to each created control and read by DllCanUnloadNow.
plat::ModuleCounts gCounts;

// Built on first use and kept for the life of the process. It describes the type library, the
// control's class and identifiers, and its property page.
const shell::AccessControlServer& Server() {
    static const shell::AccessControlServer server{
        {plat::ConstGuid("{019933A6-8CAB-4CF4-8385-C9AA62EF47BC}"),
         1,
         0,
         "KALFAR ActiveX Control module",
         {{kFarDispIid, "_DKALFar"}, {kFarEventsIid, "_DKALFarEvents"}}},
        kFarClsid,
        kFarProgId,
        "KALFar Control",
        0x20191,
        plat::ConstGuid("{54C5C929-DF86-4256-8391-84B8A1073008}"),
        "KALFAR.KALFarPropPage.1",
        "KALFar Property Page"};
    return server;
}

}  // namespace
}  // namespace kal::far

using namespace kal::far;

KAL_COM_EXPORT win::HRESULT DllGetClassObject(win::REFCLSID clsid, win::REFIID iid, void** object) {
    // Class factories come only from the shared access-control code, given this server's
    // description and counts.
    return kal::shell::GetAccessControlClassObject<CKALFarCtrl>(Server(), clsid, iid, object,
                                                                gCounts);
}

KAL_COM_EXPORT win::HRESULT DllCanUnloadNow() {
    return gCounts.CanUnloadNow();
}

KAL_COM_EXPORT win::HRESULT DllRegisterServer() {
    // The module is located through the address of one of its own exported functions.
    return kal::shell::RegisterAccessControl(
        Server(), plat::com::ModuleOf(reinterpret_cast<const void*>(&DllCanUnloadNow)));
}

KAL_COM_EXPORT win::HRESULT DllUnregisterServer() {
    // Unregisters using the same server description that registration used.
    return kal::shell::UnregisterAccessControl(Server());
}
