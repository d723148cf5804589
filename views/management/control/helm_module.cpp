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

KAL_VIEW_CONTROL_SERVER(kal::management::KALHelmCtl, kal::management::ThisEdition())
