/*
 * Lists every instance of one WMI class on the machine named by the connection name, one grid row
 * per instance, in a control that several deliverables share by each supplying ThisList(). Design
 * lays out the surface: a hosted access control with an empty rectangle, and a grid with one
 * column per definition column. Initialize then runs the whole start in a fixed order: read the
 * connection name, set widths and headers, fill rows from a query walk, size and optionally pad
 * the grid, choose scroll bars, paint row colours, select the first data row and hook the wheel.
 * Terminate unhooks the wheel. gModule carries the machine name and resources that View() and
 * FillList read.
 */
#include "views/lists/list_ctl.h"

#include <limits>
#include <optional>

#include "platform/automation/vb.h"
#include "platform/ui/module_state.h"
#include "shell/common/access_contract.h"
#include "views/common/grid_look.h"
#include "views/common/grid_scroll.h"
#include "views/common/wmi_moniker.h"
#include "views/common/wmi_walk.h"

namespace kal::lists {

using namespace win;

namespace {

// MachineName and the resource object of this deliverable, one set per thread.
plat::ui::ModuleState<views::TemplateState> gModule;

// The English title of every error box. Message passes it beside title id 103, and the tests show
// a component's resource 103 replacing it.
constexpr const char* kErrorTitle = "Log Information - Error";
// The grid's scroll bars, the member known by its number only.
constexpr int kBothScrollBars = plat::ui::flexScrollBarBoth;
// Chosen only when blank rows pad the grid down to its bottom edge, so no vertical bar is needed.
constexpr int kHorizontalScrollBar = plat::ui::flexScrollBarHorizontal;

// Builds a new template on each call from this deliverable's component word and the calling
// thread's module state; no template is kept between calls.
views::ViewControlTemplate View() {
    return views::ViewControlTemplate(ThisList().component, gModule.Get());
}

}  // namespace

// Worked: ("KALShims", "KALDriverCtl") gives the ProgID KALShims.KALDriverCtl, the interface names
// _KALDriverCtl and __KALDriverCtl, and a type library named KALShims.
views::ViewControlServer ListServer(const std::string& deliverable, const std::string& control,
                                    const ListIdentifiers& ids) {
    return {{ids.libid,
             1,
             0,
             deliverable,
             {{ids.dispIid, "_" + control}, {ids.eventsIid, "__" + control}}},
            ids.clsid,
            deliverable + "." + control};
}

// Columns 201 and 202 take 70% and 30% of the width. The grid is 11500 twips, less 40 leaves
// 11460, so the columns are 8022 and 3438 twips, as the tests expect. There is no padding, so the
// row count follows the instances alone.
ListDefinition NameVersionList(const std::string& deliverable, const std::string& control,
                               const std::string& className, const ListIdentifiers& ids) {
    return {ListServer(deliverable, control, ids),
            control,
            deliverable,
            "KALReach1",
            className,
            {{201, "Name", 0.7, "Name"}, {202, "Version", 0.3, "Version"}},
            2595,
            2600,
            false};
}

// The control is 11505 twips wide, 5 more than the grid Design places in it.
ListCtl::ListCtl(plat::ModuleCounts& counts)
    : ControlObject(ThisList().controlName, 11505, ThisList().surfaceHeight), counted_(counts) {}

// Built once on first call and left empty: the control adds no dispatch members of its own.
const plat::DispatchMap<ListCtl>& ListCtl::DispMap() {
    static const plat::DispatchMap<ListCtl> map{};
    return map;
}

// The grid starts with two rows: the header and one empty row, which is still shown when
// Initialize returns early.
void ListCtl::Design(plat::ui::Surface& surface) {
    const ListDefinition& list = ThisList();
    surface.SetBackColor(plat::ui::Rgb(184, 209, 245));
    // The surface owns both controls. Initialize needs reach_ to read the connection name.
    reach_ = &surface.Add<plat::ui::HostedControl>(list.reachName, plat::ui::Rect{},
                                                   GuidText(reach::kReachClsid));
    grid_ = &surface.Add<plat::ui::FlexGrid>("MSHFlexGrid1",
                                             plat::ui::Rect{0, 0, 11500, list.gridHeight}, 2,
                                             static_cast<LONG>(list.columns.size()), 1, 0);
    grid_->SetFont({"MS PGothic", 12, 128, 400});
}

// Passes the text id with its English fallback, and the title id 103 with kErrorTitle. The
// resource texts win when the component's resources are present.
void ListCtl::Message(LONG id, const char* english) {
    View().ShowMessage(id, english, 103, kErrorTitle);
}

void ListCtl::Initialize() {
    // On failure the start stops here: the grid keeps its two designed rows and empty headers, and
    // the wheel is never hooked.
    if (!View().ReadConnectionName(reach_)) {
        Message(101, "Computer Name was not found from registry.");
        return;
    }
    SetListColumns();
    SetListHeader();
    const std::int16_t count = FillList();
    // Adds one row per counted pass below the header. With no instances the grid keeps only the
    // header. A walk that could not start still counts one pass, so the designed empty row stays.
    grid_->SetRows(LONG{count} + 1);
    int scrollBars = kBothScrollBars;
    if (ThisList().padToGrid) {
        const LONG headerHeight = grid_->RowHeight(0);
        const float height = grid_->Height();
        // Each row is assumed to be as tall as the header. The product is 64-bit so a large row
        // count cannot overflow LONG. With 300-twip rows and 3 entries, 2300 exceeds 1200, so the
        // grid is padded. With 8 entries the rows need 2700 twips, which is more than 2300, so no
        // padding is done and both bars stay.
        if (height > static_cast<float>(std::int64_t{headerHeight} * grid_->Rows())) {
            // 2300 / 300 rounds to 8, so rows 4 to 8 become blank.
            PadBlankRows(BlankRowTarget(height, headerHeight), count);
            scrollBars = kHorizontalScrollBar;
        }
    }
    grid_->SetMember(plat::ui::kFlexDispScrollBars, Variant(LONG{scrollBars}));
    // Runs after padding, so blank rows get the alternating colours too.
    PaintListRows();
    // A grid no taller than its header, without entries, has no row to select.
    if (grid_->Rows() > 1) {
        grid_->SetCol(0);
        grid_->SetRow(1);
    }
    // Lets the mouse wheel scroll the grid. The test shows one notch moving the top row to 2.
    views::HookGridWheel(grid_->hWnd());
}

void ListCtl::Terminate() {
    views::UnhookGridWheel(grid_->hWnd());
}

void ListCtl::SetListColumns() {
    const auto& columns = ThisList().columns;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        // Recomputed for each column from the same width, so every share applies to 11460 when the
        // grid is 11500 twips wide.
        const double width = static_cast<double>(grid_->Width() - 40.0f);
        // CLng rounds to the nearest whole number, halves to even, as in VB.
        grid_->SetColWidth(static_cast<LONG>(c), vb::CLng(Variant(width * columns[c].widthShare)));
    }
    // A single call covers the whole grid; the tests expect every column left-centred.
    grid_->SetColAlignment(plat::ui::flexAlignLeftCenter);
}

void ListCtl::SetListHeader() {
    const auto& columns = ThisList().columns;
    views::ViewControlTemplate view = View();
    // When the resources cannot be opened, every header falls back to its column's English text.
    const bool resources = view.OpenResourceProvider();
    for (std::size_t c = 0; c < columns.size(); ++c) {
        LONG id = columns[c].headerId;
        grid_->SetTextArray(
            views::CellIndex(*grid_, 0, static_cast<std::int32_t>(c)),
            resources ? view.ResourceString(id) : std::string(columns[c].headerEnglish));
    }
    // Cell alignment and colour act on the current cell, so row 0 is made current and each column
    // is selected before it is styled.
    grid_->SetRow(0);
    for (std::size_t c = 0; c < columns.size(); ++c) {
        grid_->SetCol(static_cast<LONG>(c));
        grid_->SetCellAlignment(plat::ui::flexAlignCenterCenter);
        grid_->SetCellBackColor(views::kButtonFaceColor);
    }
}

// Queries every instance of the class on the connection's machine and adds each as a tab-separated
// row at index next. Failures are stored in error rather than thrown out of the walk, so at most
// one box appears, at the end. Returns the number of passes, not the number of rows added.
std::int16_t ListCtl::FillList() {
    const ListDefinition& list = ThisList();
    // Starts at 1 so the first instance lands just below the header row.
    std::int16_t next = 1;
    std::optional<vb::Error> error;
    views::WalkResult walk = views::WalkQuery(
        nullptr, gModule->machineName, views::SelectAll(list.className), [&](IDispatch* instance) {
            // The counter is 16-bit: past its last value no row would be kept.
            if (next == std::numeric_limits<std::int16_t>::max()) {
                // Recorded as an overflow; returning false stops the walk, so rows 1 to 32766 are
                // the most it fills.
                error = vb::Error(vb::vbErrOverflow);
                return false;
            }
            // The pass of a walk that could not start adds nothing, yet counts.
            if (instance) {
                try {
                    std::string row;
                    for (std::size_t c = 0; c < list.columns.size(); ++c) {
                        // AddItem splits cells at tabs, so the text for column c lands in column
                        // c.
                        if (c > 0) row += '\t';
                        std::optional<Variant> value =
                            views::ReadProperty(instance, list.columns[c].property, &error);
                        if (value && !value->IsNull()) row += vb::CStr(*value);
                    }
                    grid_->AddItem(row, LONG{next});
                } catch (const vb::Error& e) {
                    // A thrown error drops only this pass's item; the walk goes on.
                    error = e;
                }
            }
            ++next;
            return true;
        });
    // A walk failure replaces any error stored for one instance; either one gives the same box.
    if (walk.failure) error = walk.failure;
    if (error) Message(102, "Failed to create object.");
    // Three instances leave next at 4, so 3 is returned.
    return static_cast<std::int16_t>(next - 1);
}

void ListCtl::PadBlankRows(std::int16_t target, std::int16_t count) {
    // Each blank row holds " " in its first cell only, so the tests read " ||". Nothing is added
    // when target is not above count.
    for (LONG i = LONG{count} + 1; i <= target; ++i) grid_->AddItem(" ", i);
}

void ListCtl::PaintListRows() {
    const LONG rows = grid_->Rows();
    const LONG cols = static_cast<LONG>(ThisList().columns.size());
    // Row 0 is the header and keeps its button-face colour.
    for (LONG r = 1; r < rows; ++r) {
        grid_->SetRow(r);
        for (LONG c = 0; c < cols; ++c) {
            grid_->SetCol(c);
            // The colour follows the current row: in the tests, odd rows are light and even rows
            // are dark.
            grid_->SetCellBackColor(views::AlternateRowColors(grid_->Row()));
        }
    }
}

}  // namespace kal::lists
