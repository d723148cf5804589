// The owner-string editor's server, built once for each edition: KAL_KEEPER_QD selects the QD
// edition.
#include "views/common/view_server.h"
#include "views/editors/owner_string_ctl.h"

namespace {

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

KAL_VIEW_CONTROL_SERVER(KALKeeperCtl, Edition().server)
