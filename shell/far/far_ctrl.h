// KALFar: the control the console pages script to administer the machines of the network:
// the product's registry settings of any machine, subkeys below this machine's version
// subkey, the machine list of the domain, fixed logon values of a managed machine and the
// start of the remote exporter.
#pragma once

#include "platform/ui/control.h"
#include "shell/common/control_registration.h"
#include "shell/far/machine_list.h"

namespace kal::far {

inline constexpr win::CLSID kFarClsid = plat::ConstGuid("{69E850A9-2335-4780-B263-FC61526F6DD7}");
inline constexpr win::IID kFarDispIid = plat::ConstGuid("{99ADF840-CD81-4085-A628-932EF3316477}");
inline constexpr win::IID kFarEventsIid = plat::ConstGuid("{00C815E8-1540-4E20-8FA5-01C1DA5CD219}");
inline constexpr const char* kFarProgId = "KALFAR.KALFarCtrl.1";

class CKALFarCtrl : public plat::ui::ControlObject<CKALFarCtrl> {
  public:
    explicit CKALFarCtrl(plat::ModuleCounts& counts);
    static const plat::DispatchMap<CKALFarCtrl>& DispMap();

    // The product key of this machine or of another one.
    void SetRegConnectionName(plat::DispCall& call);
    void SetRegSZValue(plat::DispCall& call);
    void DeleteRegValue(plat::DispCall& call);
    void GetRegConnectionName(plat::DispCall& call);
    void GetRegSZValue(plat::DispCall& call);
    void SetRegKey(plat::DispCall& call);
    void DeleteRegKey(plat::DispCall& call);
    void EnumRegKey(plat::DispCall& call);
    void GetBannerString(plat::DispCall& call);
    void GetKVOVersion(plat::DispCall& call);
    void GetInstallPath(plat::DispCall& call);
    void IsBannerString(plat::DispCall& call);

    // The machine list.
    void GetMachineName(plat::DispCall& call);
    void GetMachineCnt(plat::DispCall& call);
    void RefreshInf(plat::DispCall& call);

    // Fixed values, the documents folder and the remote exporter.
    void SetRegSZValueEx(plat::DispCall& call);
    void DeleteRegValueEx(plat::DispCall& call);
    void GetRegMyDocumentPath(plat::DispCall& call);
    void ExportLog(plat::DispCall& call);

    // Members that answer with fixed results.
    void Zero(plat::DispCall& call);
    void NoValue(plat::DispCall& call);

  protected:
    void Design(plat::ui::Surface& surface) override;

  private:
    plat::CountedObject counted_;
    MachineList machines_;
};

// The property page: registered with the control, opened by nothing.
using CKALFarPropPage = shell::AccessControlPropPage;

}  // namespace kal::far
