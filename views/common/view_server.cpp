/*
 * Registers and unregisters a view control from a ViewControlServer description, first its type
 * library and then its in-process class, mapping a failure of either step to the matching
 * self-registration error.
 */
#include "views/common/view_server.h"

namespace kal::views {

using namespace win;

namespace {
// What Visual Basic writes as a user control's MiscStatus.
constexpr DWORD kUserControlMiscStatus = 132497;
}  // namespace

HRESULT RegisterViewControl(const ViewControlServer& server, HMODULE module) {
    // If the type library fails, no class is registered and SELFREG_E_TYPELIB is returned.
    if (FAILED(plat::com::RegisterTypeLibrary(server.library, module))) return SELFREG_E_TYPELIB;
    plat::com::ClassRegistration control;
    control.clsid = server.clsid;
    control.userTypeName = server.progId;
    control.progId = server.progId;
    control.control = true;
    control.miscStatus = kUserControlMiscStatus;
    control.typeLibrary = server.library.libid;
    // Major and minor of the type library joined by a dot, e.g. 1 and 0 give "1.0".
    control.version = std::to_string(server.library.major) + "." + std::to_string(server.library.minor);
    return FAILED(plat::com::RegisterInprocClass(control, module)) ? SELFREG_E_CLASS : S_OK;
}

HRESULT UnregisterViewControl(const ViewControlServer& server) {
    // In the same order as registering, the type library comes first; if it fails, the class
    // registration is left in place.
    if (FAILED(plat::com::UnregisterTypeLibrary(server.library))) return SELFREG_E_TYPELIB;
    return FAILED(plat::com::UnregisterInprocClass(server.clsid, server.progId)) ? SELFREG_E_CLASS : S_OK;
}

}  // namespace kal::views
