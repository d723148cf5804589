/*
 * Implements the parts view control. Design lays out the hosted connection control and a
 * three-column flex grid. Initialize reads the machine name, sets up columns, header and colours,
 * loads the label tables and hooks the wheel, and only after all that marks the view started.
 * SetSelectItem is the one scripted method: it passes a known selector to ShowPartKind.
 * ShowPartKind collects values through PartCollectors into the thread's shared PartsModule, sizes
 * the grid and fills it through FillKindRows, either for one kind or for every kind stacked in
 * catalogue order.
 */
#include "views/parts/control/kalparts_ctl.h"

#include "platform/automation/vb.h"
#include "platform/ui/module_state.h"
#include "shell/common/access_contract.h"
#include "views/common/grid_look.h"
#include "views/common/grid_scroll.h"
#include "views/parts/part_collectors.h"

namespace kal::parts {

using namespace win;

namespace {

plat::ui::ModuleState<PartsModule> gModule;

constexpr int kPartNameCol = 0;
constexpr int kLabelCol = 1;
constexpr int kValueCol = 2;

// Each call builds a fresh template over the thread's shared template state, so every view on the
// thread reads the same machine name and resources.
views::ViewControlTemplate Template() {
    return views::ViewControlTemplate(kPartsComponent, gModule->templateState);
}

// Reads a text from the resource provider by its numeric id; the only caller uses it after
// OpenResourceProvider has succeeded.
std::string Resource(views::ViewControlTemplate& view, const PartsText& text) {
    LONG number = text.id;
    return view.ResourceString(number);
}

}  // namespace

KALPartsCtl::KALPartsCtl(plat::ModuleCounts& counts)
    : ControlObject("KALPartsCtl", 11505, 6195), counted_(counts) {}

const plat::DispatchMap<KALPartsCtl>& KALPartsCtl::DispMap() {
    static const plat::DispatchMap<KALPartsCtl> map{
        {kDispSetSelectItem,
         "SetSelectItem",
         DISPATCH_METHOD,
         {VT_BYREF | VT_BSTR},
         &KALPartsCtl::SetSelectItem},
    };
    return map;
}

void KALPartsCtl::Design(plat::ui::Surface& surface) {
    surface.SetBackColor(plat::ui::Rgb(184, 209, 245));
    // reach_ is the hosted control that ReadConnectionName reads in Initialize.
    reach_ = &surface.Add<plat::ui::HostedControl>("NetInfo1", plat::ui::Rect{},
                                                   GuidText(reach::kReachClsid));
    // The grid starts with 2 rows (1 fixed) and 3 columns (0 fixed); its width of 11500 is what
    // SetPartColumns divides.
    grid_ = &surface.Add<plat::ui::FlexGrid>("MSHFlexGrid1", plat::ui::Rect{0, 0, 11500, 6200}, 2,
                                             3, 1, 0);
    grid_->SetFont({"MS PGothic", 12, 128, 400});
}

void KALPartsCtl::Initialize() {
    PartsModule& module = gModule.Get();
    // Both are reset before the step that can return early, so a failed start leaves the view
    // unstarted with no items counted.
    started_ = false;
    module.collection.shownItemCount = 0;
    auto view = Template();
    module.noValueText = view.Text(kNoValueText.id, kNoValueText.english);
    // Without a machine name the view shows the error box and stays unstarted: no header, no
    // colours, no wheel hook, and SetSelectItem ignores every call.
    if (!view.ReadConnectionName(reach_)) {
        view.ShowMessage(kNoComputerNameText.id, kNoComputerNameText.english, kErrorTitleText.id,
                         kErrorTitleText.english);
        return;
    }
    SetPartColumns();
    SetPartHeader();
    PaintRowColors();
    LoadPartLabelTables(view, module.labelTables);
    started_ = true;
    // The wheel is hooked last, so only a view that started has its grid hooked.
    views::HookGridWheel(grid_->hWnd());
}

void KALPartsCtl::Terminate() {
    views::UnhookGridWheel(grid_->hWnd());
}

void KALPartsCtl::SetSelectItem(plat::DispCall& call) {
    // The reply is set first, so every path, including the ignored ones, returns a 2-byte integer
    // 0.
    call.Return(Variant(SHORT{0}));
    std::string text = vb::CStr(call[0]);
    // Only the twelve selectors of the pages are served, and only by a view that started.
    if (!started_ || (!FindPartKind(text) && text != kAllSelector)) return;
    // A new selection always scrolls back to the first data row.
    grid_->SetTopRow(1);
    ShowPartKind(text);
}

void KALPartsCtl::ShowPartKind(const std::string& text) {
    PartsModule& module = gModule.Get();
    auto view = Template();
    PartCollectors collectors(view, module.noValueText, module.collection);
    const PartKind* kind = FindPartKind(text);
    std::int32_t rows = 0;
    if (kind) {
        module.shownValueTable = collectors.Collect(kind->id, 0);
        module.shownLabelTable = module.labelTables[kind->Place()];
        // Example: CPU has 6 labels; with 2 items this gives 6 × 2 + 1 = 13 rows, the extra row
        // being the header.
        rows = static_cast<std::int32_t>(module.shownLabelTable.size()) *
                   module.collection.shownItemCount +
               1;
    } else {
        // allRowTotal is zeroed here and read once the collects below are done, so only this run's
        // rows are counted.
        module.collection.allRowTotal = 0;
        for (const PartKind& each : kPartKinds) collectors.Collect(each.id, kAllRun);
        rows = module.collection.allRowTotal + 1;
    }
    // The row count is set before filling, so every row FillKindRows writes exists and rows left
    // over from a longer earlier selection are dropped.
    grid_->SetRows(rows);
    if (kind) {
        FillKindGrid(text);
    } else {
        FillAllGrid();
        // The kept tables are dropped once drawn, so a later single-kind selection cannot show
        // them.
        module.collection.ClearKeptTables();
    }
    // Colours are repainted after the resize, so rows that were just added get theirs.
    PaintRowColors();
    // With only the header row there is no data cell to select.
    if (grid_->Rows() > 1) {
        grid_->SetRow(1);
        grid_->SetCol(1);
    }
}

void KALPartsCtl::SetPartColumns() {
    // Example: a width of 11500 gives a fifth of 2300 and two columns of 4600 each; CLng rounds
    // each width through a Variant.
    float fifth = grid_->Width() / 5.0f;
    grid_->SetColWidth(kPartNameCol, vb::CLng(Variant(fifth)));
    grid_->SetColWidth(kLabelCol, vb::CLng(Variant(fifth * 2.0f)));
    grid_->SetColWidth(kValueCol, vb::CLng(Variant(fifth * 2.0f)));
    for (int col : {kPartNameCol, kLabelCol, kValueCol}) {
        grid_->SetColAlignment(col, plat::ui::flexAlignLeftTop);
    }
}

void KALPartsCtl::SetPartHeader() {
    auto view = Template();
    std::string partName, item, value;
    // Resource texts are used when the provider opens; otherwise the built-in English texts are
    // used.
    if (view.OpenResourceProvider()) {
        partName = Resource(view, kPartsNameHeaderText);
        item = Resource(view, kItemHeaderText);
        value = Resource(view, kValueHeaderText);
    } else {
        partName = kPartsNameHeaderText.english;
        item = kItemHeaderText.english;
        value = kValueHeaderText.english;
    }
    grid_->SetTextArray(views::CellIndex(*grid_, 0, kPartNameCol), partName);
    grid_->SetTextArray(views::CellIndex(*grid_, 0, kLabelCol), item);
    grid_->SetTextArray(views::CellIndex(*grid_, 0, kValueCol), value);
    // SetCellAlignment acts on the current cell, so row 0 and then each column are selected in
    // turn.
    grid_->SetRow(0);
    for (int col : {kPartNameCol, kLabelCol, kValueCol}) {
        grid_->SetCol(col);
        grid_->SetCellAlignment(plat::ui::flexAlignCenterCenter);
    }
}

void KALPartsCtl::PaintRowColors() {
    std::int32_t rows = grid_->Rows();
    // Starts at 1 so the header keeps its default look; column 0 keeps the group colour that
    // FillKindRows gives it.
    for (std::int32_t r = 1; r < rows; ++r) {
        grid_->SetRow(r);
        for (int col : {kLabelCol, kValueCol}) {
            grid_->SetCol(col);
            grid_->SetCellBackColor(views::AlternateRowColors(r));
        }
    }
}

void KALPartsCtl::FillKindGrid(const std::string& partName) {
    const PartsModule& module = gModule.Get();
    FillKindRows(0, partName, module.shownLabelTable, module.shownValueTable,
                 module.collection.shownItemCount);
}

void KALPartsCtl::FillAllGrid() {
    const PartsModule& module = gModule.Get();
    // base counts the rows already written. Example: one CPU fills 6 rows, so Memory starts at
    // base 6.
    std::int32_t base = 0;
    for (const PartKind& kind : kPartKinds) {
        std::size_t place = kind.Place();
        // Item counts and kept value tables are indexed by the kind's Place, the same index as its
        // label table.
        std::int32_t items = module.collection.keptItemCounts[place];
        const PartLabelTable& labels = module.labelTables[place];
        FillKindRows(base, std::string(kind.selector), labels,
                     module.collection.keptValueTables[place], items);
        base += items * static_cast<std::int32_t>(labels.size());
    }
}

void KALPartsCtl::FillKindRows(std::int32_t base, const std::string& partName,
                               const PartLabelTable& labels, const PartValueTable& values,
                               std::int32_t itemCount) {
    // n is the number of labels, that is, rows per item.
    auto n = static_cast<std::int32_t>(labels.size());
    for (std::int32_t b = 0; b < itemCount; ++b) {
        for (std::int32_t j = 0; j < n; ++j) {
            // Row of label j of item b, counted below the header. Example: base 6, n 3, b 1, j 0
            // gives row 10, the first row of Memory2.
            std::int32_t r = base + n * b + j + 1;
            auto item = static_cast<std::size_t>(b);
            auto place = static_cast<std::size_t>(j);
            // A table is read by its counts and never beyond its own cells.
            std::string value = item < values.ItemCount() && place < values.ColumnCount()
                                    ? values.Text(item, place)
                                    : std::string();
            grid_->SetTextArray(views::CellIndex(*grid_, r, kLabelCol), labels[place]);
            grid_->SetTextArray(views::CellIndex(*grid_, r, kValueCol), std::move(value));
        }
    }
    // With free merging and column 0 merge on, equal part names in adjacent rows merge into one
    // cell.
    grid_->SetMergeCells(plat::ui::flexMergeFree);
    grid_->SetMergeCol(kPartNameCol, true);
    for (std::int32_t b = 1; b <= itemCount; ++b) {
        // A single item keeps the bare name (CPU); several items are numbered from 1 (Memory1,
        // Memory2).
        std::string name = itemCount > 1 ? partName + std::to_string(b) : partName;
        for (std::int32_t j = 1; j <= n; ++j) {
            std::int32_t r = base + n * (b - 1) + j;
            grid_->SetTextArray(views::CellIndex(*grid_, r, kPartNameCol), name);
            // GroupCellColors acts on the current cell, so the column and the row are selected
            // first.
            grid_->SetCol(kPartNameCol);
            grid_->SetRow(r);
            views::GroupCellColors(*grid_);
            grid_->SetMergeRow(r, true);
        }
    }
}

}  // namespace kal::parts
