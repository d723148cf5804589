// The KALPieces server: the parts view control.
#include "views/common/view_server.h"
#include "views/parts/control/kalparts_ctl.h"

namespace kal::parts {
namespace {

const views::ViewControlServer& Server() {
    static const views::ViewControlServer server{
        {kPiecesLibId, 1, 0, "KALPieces", {{kPartsCtlIid, "_KALPartsCtl"}, {kPartsCtlEventsIid, "__KALPartsCtl"}}},
        kPartsCtlClsid,
        kPartsCtlProgId};
    return server;
}

}  // namespace
}  // namespace kal::parts

KAL_VIEW_CONTROL_SERVER(kal::parts::KALPartsCtl, kal::parts::Server())
