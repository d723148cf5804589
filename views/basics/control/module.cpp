// The KALBasics server: the standard-information view control.
#include "views/basics/control/kalstd_ctl.h"
#include "views/common/view_server.h"

namespace kal::basics {
namespace {

const views::ViewControlServer& Server() {
    // Built on the first call and then kept: the type library KALBasics 1.0 with both interfaces,
    // plus the CLSID and ProgID that registration writes.
    static const views::ViewControlServer server{
        {kBasicsLibId, 1, 0, "KALBasics", {{kStdCtlIid, "_KALStdCtl"}, {kStdCtlEventsIid, "__KALStdCtl"}}},
        kStdCtlClsid,
        kStdCtlProgId};
    return server;
}

}  // namespace
}  // namespace kal::basics

KAL_VIEW_CONTROL_SERVER(kal::basics::KALStdCtl, kal::basics::Server())
