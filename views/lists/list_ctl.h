// The list template: a view that, when it starts, reads the machine named by ConnectionName,
// shows every instance of one WMI class of that machine as a row of its grid, and nothing else.
// KALShims (KALDriverCtl, the drivers), KALPrograms (KALSoftwareCtl, the software) and
// KALJournal (KALLogCtl, the firmware event log) are this code with their own definition.
#pragma once

#include "views/common/view_server.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/vb.h"
#include "platform/ui/control.h"
#include "platform/ui/flexgrid.h"
#include "views/common/view_template.h"

namespace kal::lists {

// One column: its header (resource id and built-in English text), its share of the grid's
// width less 40 twips, and the property it shows.
struct ListColumn {
    win::LONG headerId;
    std::string_view headerEnglish;
    double widthShare;
    std::string_view property;
};

struct ListDefinition {
    views::ViewControlServer server;
    std::string controlName;  // KALDriverCtl ...
    std::string component;    // the resource word: KALShims ...
    std::string reachName;    // the hosted access control's name on the surface
    std::string className;    // the WMI class listed
    std::vector<ListColumn> columns;
    win::LONG surfaceHeight;
    win::LONG gridHeight;
    // The event log pads its rows with blanks down to the grid's bottom edge.
    bool padToGrid;
};

// The identifiers of a list deliverable: its type library (named as the deliverable) with the
// control's dispatch and event interfaces, and the control's class.
struct ListIdentifiers {
    win::GUID libid;
    win::IID dispIid;
    win::IID eventsIid;
    win::CLSID clsid;
};

// The definition of `deliverable`'s list of `control`: ProgID deliverable.control, resource
// component `deliverable`, surface and grid as the driver and software lists have them, the
// columns Name and Version of `className`.
ListDefinition NameVersionList(const std::string& deliverable, const std::string& control,
                               const std::string& className, const ListIdentifiers& ids);

// The server of a list deliverable.
views::ViewControlServer ListServer(const std::string& deliverable, const std::string& control,
                                    const ListIdentifiers& ids);

// The definition of the deliverable this code is linked into; each deliverable defines it.
const ListDefinition& ThisList();

// How many rows a grid of `height` twips holds at `rowHeight` twips a row: the quotient to the
// nearest whole number, a half going to the even one.
inline std::int16_t BlankRowTarget(float height, win::LONG rowHeight) {
    return win::vb::CInt(win::Variant(static_cast<double>(height) / rowHeight));
}

class ListCtl : public plat::ui::ControlObject<ListCtl, views::TemplateObjectSafety> {
  public:
    explicit ListCtl(plat::ModuleCounts& counts);
    static const plat::DispatchMap<ListCtl>& DispMap();

  protected:
    void Design(plat::ui::Surface& surface) override;
    void Initialize() override;  // UserControl_Initialize: the whole start
    void Terminate() override;

  private:
    void SetListColumns();
    void SetListHeader();
    // FillDriverList, FillSoftwareList or FillEventLogList: the number of instances enumerated.
    std::int16_t FillList();
    void PadBlankRows(std::int16_t target, std::int16_t count);
    void PaintListRows();
    void Message(win::LONG id, const char* english);

    plat::CountedObject counted_;
    plat::ui::FlexGrid* grid_ = nullptr;
    plat::ui::HostedControl* reach_ = nullptr;
};

}  // namespace kal::lists
