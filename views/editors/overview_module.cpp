// The general-information editor's server.
#include "platform/com/server.h"
#include "views/editors/general_info_ctl.h"

namespace {

plat::ModuleCounts gCounts;

class KALKeeperCtl final : public kal::editors::GeneralInfoCtl {
  public:
    explicit KALKeeperCtl(plat::ModuleCounts& counts) : GeneralInfoCtl(counts) {}
};

}  // namespace

using kal::editors::OverviewServer;

KAL_COM_EXPORT win::HRESULT DllGetClassObject(win::REFCLSID clsid, win::REFIID iid, void** object) {
    return plat::GetClassObjectFor<KALKeeperCtl>(clsid, OverviewServer().clsid, iid, object,
                                                 gCounts);
}

KAL_COM_EXPORT win::HRESULT DllCanUnloadNow() {
    return gCounts.CanUnloadNow();
}

KAL_COM_EXPORT win::HRESULT DllRegisterServer() {
    return kal::editors::RegisterEditor(
        OverviewServer(), plat::com::ModuleOf(reinterpret_cast<const void*>(&DllCanUnloadNow)));
}

KAL_COM_EXPORT win::HRESULT DllUnregisterServer() {
    return kal::editors::UnregisterEditor(OverviewServer());
}
