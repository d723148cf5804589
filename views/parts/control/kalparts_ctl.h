// KALPartsCtl: the parts view. A page calls SetSelectItem with a part kind's selector or "All";
// the view reads that kind, or every kind, of the machine named by ConnectionName and shows it
// in its three-column grid: part name, item label, value.
#pragma once

#include <cstdint>
#include <string>

#include "platform/com/objectsafety.h"
#include "platform/ui/control.h"
#include "platform/ui/flexgrid.h"
#include "views/common/view_template.h"
#include "views/parts/part_labels.h"
#include "views/parts/part_values.h"

namespace kal::parts {

inline constexpr win::CLSID kPartsCtlClsid =
    plat::ConstGuid("{FDAEFF19-A37C-495D-9A82-9449297A6B61}");
inline constexpr win::IID kPartsCtlIid = plat::ConstGuid("{9F39DE9E-D50A-43A1-B8B0-32E4DAED7170}");
inline constexpr win::IID kPartsCtlEventsIid =
    plat::ConstGuid("{0EB4C77A-5C7A-482B-A06E-C36E0E0EB47A}");
inline constexpr win::GUID kPiecesLibId = plat::ConstGuid("{88A58CB8-33AA-4D15-9B4D-6021F1BC246F}");
inline constexpr const char* kPartsCtlProgId = "KALPieces.KALPartsCtl";
inline constexpr win::DISPID kDispSetSelectItem = 0x60030000;

// The view's module state: one per thread, shared by every KALPartsCtl on it.
struct PartsModule {
    views::TemplateState templateState;  // MachineName and the resource object
    std::string noValueText;             // NoValueText
    PartLabelTables labelTables;         // the eleven PartLabelTables
    PartsCollection collection;          // ShownItemCount, AllRowTotal, the kept tables
    PartValueTable shownValueTable;      // ShownValueTable
    PartLabelTable shownLabelTable;      // ShownLabelTable
};

class KALPartsCtl : public plat::ui::ControlObject<KALPartsCtl, views::TemplateObjectSafety> {
  public:
    explicit KALPartsCtl(plat::ModuleCounts& counts);
    static const plat::DispatchMap<KALPartsCtl>& DispMap();

  protected:
    void Design(plat::ui::Surface& surface) override;
    void Initialize() override;  // UserControl_Initialize
    void Terminate() override;   // UserControl_Terminate

  private:
    void SetSelectItem(plat::DispCall& call);
    void ShowPartKind(const std::string& text);
    void SetPartColumns();
    void SetPartHeader();
    void PaintRowColors();
    void FillKindGrid(const std::string& partName);
    void FillAllGrid();
    // One kind's rows below `base` rows: labels, values, part names, group cells.
    void FillKindRows(std::int32_t base, const std::string& partName, const PartLabelTable& labels,
                      const PartValueTable& values, std::int32_t itemCount);

    plat::CountedObject counted_;
    plat::ui::FlexGrid* grid_ = nullptr;
    plat::ui::HostedControl* reach_ = nullptr;
    // False until this control's start has read the machine name and loaded the label tables.
    bool started_ = false;
};

}  // namespace kal::parts
