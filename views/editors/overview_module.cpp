// The general-information editor's server.
#include "views/common/view_server.h"
#include "views/editors/general_info_ctl.h"

namespace {

class KALKeeperCtl final : public kal::editors::GeneralInfoCtl {
  public:
    explicit KALKeeperCtl(plat::ModuleCounts& counts) : GeneralInfoCtl(counts) {}
};

}  // namespace

// Registers the general-information editor's control class, library and ProgID from
// OverviewServer.
KAL_VIEW_CONTROL_SERVER(KALKeeperCtl, kal::editors::OverviewServer())
