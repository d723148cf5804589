// KALHelmCtl: the management view. When it starts it reads the machine named by ConnectionName
// and shows its fifteen management items in a three-column grid (group, item, value); its one
// public method opens the Customize dialog of the summary's show/hide settings. KALSteward,
// KALStewardQD and KALStewardZel are this code with their own edition.
#pragma once

#include "views/common/view_server.h"

#include <cstdint>
#include <memory>
#include <string>

#include "platform/com/objectsafety.h"
#include "platform/com/register.h"
#include "platform/ui/control.h"
#include "platform/ui/flexgrid.h"
#include "views/management/control/customize_options.h"
#include "views/management/management_readers.h"

namespace kal::management {

class Customize;

// What sets one edition apart: its identifiers and whether it shows the owner string.
struct HelmEdition : views::ViewControlServer {
    win::DISPID viewCustomizeWindowId;
    bool ownerStringRow;  // false: the Zel edition, without the Owner String row and box
};

const HelmEdition& StewardEdition();
const HelmEdition& StewardQDEdition();
const HelmEdition& StewardZelEdition();

// The edition of the deliverable this code is linked into; each deliverable defines it.
const HelmEdition& ThisEdition();

// The deliverable's module values, one set per thread: shared by every KALHelmCtl of the
// thread and by its Customize dialog.
struct HelmModule {
    ManagementModule management;  // MachineName, RegistryMachineName, NoValueText, the values
    std::int16_t rowCounter = 0;  // RowCounter
    CustomizeSettings customizeSettings;
    std::unique_ptr<Customize> customize;  // made at the first ViewCustomizeWindow
    HelmModule();
    ~HelmModule();
};

HelmModule& ThisHelmModule();

class KALHelmCtl : public plat::ui::ControlObject<KALHelmCtl, views::TemplateObjectSafety> {
  public:
    explicit KALHelmCtl(plat::ModuleCounts& counts);
    static const plat::DispatchMap<KALHelmCtl>& DispMap();

  protected:
    void Design(plat::ui::Surface& surface) override;
    void Initialize() override;  // UserControl_Initialize: the whole start
    void Terminate() override;

  private:
    void ViewCustomizeWindow(plat::DispCall& call);
    void FillManagementGrid();
    void ErrorMessage(win::LONG id, const char* english);

    plat::CountedObject counted_;
    plat::ui::FlexGrid* grid_ = nullptr;
    plat::ui::HostedControl* netInfo_ = nullptr;
};

}  // namespace kal::management
