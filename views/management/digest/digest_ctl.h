// KALDigestCtl: the summary view. When it starts it reads the machine named by ConnectionName,
// that machine's show/hide settings and its management items, and shows the items whose setting
// is exactly "1" in the management view's three-column grid. KALDigest, KALDigestQD and
// KALDigestZel are this code with their own edition.
#pragma once

#include "views/common/view_server.h"

#include <cstdint>

#include "platform/ui/control.h"
#include "platform/ui/flexgrid.h"
#include "views/common/view_template.h"
#include "views/management/control/customize_options.h"
#include "views/management/management_readers.h"

namespace kal::management {

// What sets one edition apart: its identifiers, its height and whether it has the owner string.
struct DigestEdition : views::ViewControlServer {
    win::LONG surfaceHeight;
    win::LONG gridHeight;
    bool ownerString;  // false: the Zel edition, without the Owner String row and its query
};

const DigestEdition& DigestStandardEdition();
const DigestEdition& DigestQDEdition();
const DigestEdition& DigestZelEdition();

// The edition of the deliverable this code is linked into; each deliverable defines it.
const DigestEdition& ThisDigestEdition();

// The deliverable's module values, one set per thread, apart from the management view's.
struct DigestModule {
    ManagementModule management;  // MachineName, RegistryMachineName, NoValueText, the values
    std::int16_t rowCounter = 0;  // RowCounter
    CustomizeSettings customizeSettings;
};

class KALDigestCtl : public plat::ui::ControlObject<KALDigestCtl, views::TemplateObjectSafety> {
  public:
    explicit KALDigestCtl(plat::ModuleCounts& counts);
    static const plat::DispatchMap<KALDigestCtl>& DispMap();

  protected:
    void Design(plat::ui::Surface& surface) override;
    void Initialize() override;  // UserControl_Initialize: the whole start
    void Terminate() override;

  private:
    void SetSummaryHeader();
    void FillSummaryGrid();
    void ErrorMessage(win::LONG id, const char* english);

    plat::CountedObject counted_;
    plat::ui::FlexGrid* grid_ = nullptr;
    plat::ui::HostedControl* netInfo_ = nullptr;
};

}  // namespace kal::management
