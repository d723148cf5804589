// The owner-string editor's server, built once for each edition: KAL_KEEPER_QD selects the QD
// edition.
#include "platform/com/server.h"
#include "views/editors/owner_string_ctl.h"

namespace {

plat::ModuleCounts gCounts;

const kal::editors::OwnerEdition& Edition() {
#ifdef KAL_KEEPER_QD
    return kal::editors::KeeperQDEdition();
#else
    return kal::editors::KeeperEdition();
#endif
}

class KALKeeperCtl final : public kal::editors::OwnerStringCtl {
  public:
    explicit KALKeeperCtl(plat::ModuleCounts& counts) : OwnerStringCtl(counts, Edition()) {}
};

}  // namespace

KAL_COM_EXPORT win::HRESULT DllGetClassObject(win::REFCLSID clsid, win::REFIID iid, void** object) {
    return plat::GetClassObjectFor<KALKeeperCtl>(clsid, Edition().server.clsid, iid, object,
                                                 gCounts);
}

KAL_COM_EXPORT win::HRESULT DllCanUnloadNow() {
    return gCounts.CanUnloadNow();
}

KAL_COM_EXPORT win::HRESULT DllRegisterServer() {
    return kal::editors::RegisterEditor(
        Edition().server, plat::com::ModuleOf(reinterpret_cast<const void*>(&DllCanUnloadNow)));
}

KAL_COM_EXPORT win::HRESULT DllUnregisterServer() {
    return kal::editors::UnregisterEditor(Edition().server);
}
