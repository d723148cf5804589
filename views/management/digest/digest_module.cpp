// The summary view's server, built once for each edition: KAL_DIGEST_QD and KAL_DIGEST_ZEL
// select the QD and Zel editions.
#include "views/management/digest/digest_ctl.h"

namespace kal::management {

const DigestEdition& ThisDigestEdition() {
#if defined(KAL_DIGEST_QD)
    return DigestQDEdition();
#elif defined(KAL_DIGEST_ZEL)
    return DigestZelEdition();
#else
    return DigestStandardEdition();
#endif
}

}  // namespace kal::management

KAL_VIEW_CONTROL_SERVER(kal::management::KALDigestCtl, kal::management::ThisDigestEdition())
