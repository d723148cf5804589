// The server of a view control deliverable: its registration as Visual Basic registers a user
// control, and its four entry points.
#pragma once

#include <string>

#include "platform/com/register.h"
#include "platform/com/server.h"
#include "platform/com/unknown.h"

namespace kal::views {

struct ViewControlServer {
    plat::com::TypeLibraryInfo library;  // the control's dispatch and event interfaces
    win::CLSID clsid;
    std::string progId;  // deliverable.class
};

// DllRegisterServer: S_OK, SELFREG_E_TYPELIB or SELFREG_E_CLASS.
win::HRESULT RegisterViewControl(const ViewControlServer& server, win::HMODULE module);
// DllUnregisterServer: the library goes first; a failure there leaves the class in place.
win::HRESULT UnregisterViewControl(const ViewControlServer& server);

}  // namespace kal::views

// Defines the entry points of a deliverable that serves one view control class `Control`
// (constructible from plat::ModuleCounts&), described by the expression `server` (a
// ViewControlServer). Use once, at namespace scope, in the deliverable's module source.
#define KAL_VIEW_CONTROL_SERVER(Control, server)                                                 \
    namespace {                                                                                  \
    plat::ModuleCounts gViewServerCounts;                                                        \
    }                                                                                            \
    KAL_COM_EXPORT win::HRESULT DllGetClassObject(win::REFCLSID clsid, win::REFIID iid,          \
                                                  void** object) {                               \
        return plat::GetClassObjectFor<Control>(clsid, (server).clsid, iid, object,              \
                                                gViewServerCounts);                              \
    }                                                                                            \
    KAL_COM_EXPORT win::HRESULT DllCanUnloadNow() { return gViewServerCounts.CanUnloadNow(); }   \
    KAL_COM_EXPORT win::HRESULT DllRegisterServer() {                                            \
        return kal::views::RegisterViewControl(                                                  \
            (server), plat::com::ModuleOf(reinterpret_cast<const void*>(&DllCanUnloadNow)));    \
    }                                                                                            \
    KAL_COM_EXPORT win::HRESULT DllUnregisterServer() {                                          \
        return kal::views::UnregisterViewControl(server);                                        \
    }
