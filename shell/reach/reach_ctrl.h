// KALReach: the invisible control through which every view, the exporter and the pages reach
// the product's registry settings of any machine and start the exporter and the health script.
#pragma once

#include "platform/ui/control.h"
#include "shell/common/control_registration.h"

namespace kal::reach {

class CKALReachCtrl : public plat::ui::ControlObject<CKALReachCtrl> {
public:
    explicit CKALReachCtrl(plat::ModuleCounts& counts);
    static const plat::DispatchMap<CKALReachCtrl>& DispMap();

    // Members that do work.
    void SetRegSZValue(plat::DispCall& call);
    void GetRegSZValue(plat::DispCall& call);
    void GetBannerString(plat::DispCall& call);
    void RunApp(plat::DispCall& call);
    void ExportLog(plat::DispCall& call);

    // Members that answer with fixed results.
    void EmptyText(plat::DispCall& call);
    void Zero(plat::DispCall& call);
    void Nothing(plat::DispCall& call);

private:
    plat::CountedObject counted_;
};

// The property page: registered with the control, opened by nothing.
using CKALReachPropPage = shell::AccessControlPropPage;

}  // namespace kal::reach
