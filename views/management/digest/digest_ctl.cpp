/*
 * Builds the summary control and the three editions that can be linked into it. The editions
 * differ only in their identifiers, their heights, and whether the owner-string row is queried.
 * Design lays out a hosted network-info control and a flex grid. Initialize then reads the
 * connection name, the no-value text, the viewed machine's show/hide settings and the management
 * items into the shared gModule state. It hands that state to the shared item-grid helpers;
 * SetSummaryHeader and FillSummaryGrid add only this view's colours and row filter. Design must
 * run before Initialize, because Initialize and Terminate use the pointers it sets.
 */
#include "views/management/digest/digest_ctl.h"

#include "platform/ui/module_state.h"
#include "shell/common/access_contract.h"
#include "views/common/grid_look.h"
#include "views/common/grid_scroll.h"
#include "views/management/control/item_grid.h"

namespace kal::management {

using namespace win;

namespace {

// The shared summary state. Initialize, the grid fillers and ErrorMessage all reach the same
// DigestModule through it, so the values Initialize reads are the ones FillSummaryGrid shows.
plat::ui::ModuleState<DigestModule> gModule;

constexpr const char* kErrorTitle = "Management Info - Error";
// The colour given to the grid member 36 before every row but the first.
constexpr LONG kLaterRowsGridColor = plat::ui::Rgb(192, 192, 192);

// All three editions' libraries bear the one name.
plat::com::TypeLibraryInfo DigestLibrary(const GUID& libid, const IID& dispIid,
                                         const IID& eventsIid) {
    // Only the three GUIDs passed in differ between editions; both interface names are shared as
    // well.
    return {libid, 1, 0, "KALDigest", {{dispIid, "_KALDigestCtl"}, {eventsIid, "__KALDigestCtl"}}};
}

}  // namespace

// A function-local static: each edition is built on its first call and the same object is returned
// afterwards. The fields after the server part are surface height, grid height and ownerString, so
// this grid is 5 shorter than its surface.
const DigestEdition& DigestStandardEdition() {
    static const DigestEdition edition{
        {DigestLibrary(plat::ConstGuid("{5737D14D-8211-4DDE-9AFC-8E855F736192}"),
                       plat::ConstGuid("{7667FA67-362D-4508-9F7F-424CCCD2778D}"),
                       plat::ConstGuid("{7F4E1BCE-DFEE-45F0-A874-9AEEAD346C78}")),
         plat::ConstGuid("{68578548-9A06-470D-B1ED-7097BFABD95C}"), "KALDigest.KALDigestCtl"},
        3405,
        3400,
        true};
    return edition;
}

const DigestEdition& DigestQDEdition() {
    static const DigestEdition edition{
        {DigestLibrary(plat::ConstGuid("{1EB773FC-899E-4278-8F46-21C0476D2E1D}"),
                       plat::ConstGuid("{28BDA9B9-9C80-4ABE-A914-17E19C0DA08A}"),
                       plat::ConstGuid("{F6E4343D-6B68-46DE-BAC6-7EC7E3657E7E}")),
         plat::ConstGuid("{13B59252-8352-4ADA-B150-E46206B4E198}"), "KALDigestQD.KALDigestCtl"},
        6495,
        6500,
        true};
    return edition;
}

// Same heights as QD. ownerString false drops the owner-string row and its query.
const DigestEdition& DigestZelEdition() {
    static const DigestEdition edition{
        {DigestLibrary(plat::ConstGuid("{BAE0ED33-8C69-462C-B961-C687ABF40146}"),
                       plat::ConstGuid("{19493BA0-F30D-4C6A-9D71-AC5C3A0BF5ED}"),
                       plat::ConstGuid("{25F3DAB8-A450-4E50-85EE-FCD1383E56C2}")),
         plat::ConstGuid("{339AA470-01F1-4EDB-8935-4096D3BDEF8D}"), "KALDigestZel.KALDigestCtl"},
        6495,
        6500,
        false};
    return edition;
}

// The surface height comes from the linked edition, so one class serves all three deliverables.
KALDigestCtl::KALDigestCtl(plat::ModuleCounts& counts)
    : ControlObject("KALDigestCtl", 11505, ThisDigestEdition().surfaceHeight), counted_(counts) {}

// An empty map: the control adds no dispatch members of its own.
const plat::DispatchMap<KALDigestCtl>& KALDigestCtl::DispMap() {
    static const plat::DispatchMap<KALDigestCtl> map{};
    return map;
}

void KALDigestCtl::Design(plat::ui::Surface& surface) {
    surface.SetBackColor(plat::ui::Rgb(184, 209, 245));
    // The surface holds both children; netInfo_ and grid_ only point at them for Initialize and
    // Terminate.
    netInfo_ = &surface.Add<plat::ui::HostedControl>("NetInfo1", plat::ui::Rect{},
                                                     GuidText(reach::kReachClsid));
    // Whatever the grid holds after this call is what stays shown if Initialize returns early.
    grid_ = &surface.Add<plat::ui::FlexGrid>(
        "MSHFlexGrid1", plat::ui::Rect{0, 0, 11500, ThisDigestEdition().gridHeight}, 2, 3, 1, 0);
    grid_->SetFont({"MS PGothic", 12, 128, 400});
}

void KALDigestCtl::ErrorMessage(LONG id, const char* english) {
    // Shows the resource text for id, falling back to english, with the kErrorTitle title; a
    // resource component can replace both.
    ManagementTemplate(gModule->management).ShowMessage(id, english, 103, kErrorTitle);
}

void KALDigestCtl::Initialize() {
    DigestModule& module = gModule.Get();
    ManagementTemplate view(module.management);
    // The summary's own texts: they are not the management view's.
    if (!view.ReadConnectionName(netInfo_)) {
        // Without the connection name nothing else is read: the grid stays unfilled and the wheel
        // hook is never installed.
        ErrorMessage(101, "ComputerName was not found from registry.");
        return;
    }
    // Read before the items so the grid fill can show it in place of empty values.
    module.management.noValueText = view.Text(kNoValueTextId, kNoValueEnglish);
    // Reads the viewed machine's settings through the hosted network-info object into
    // customizeSettings, which FillSummaryGrid indexes by item ordinal.
    ReadCustomizeOptions(view, netInfo_->Object().Get(), module.management.registryMachineName,
                         module.customizeSettings);
    // Reset before filling, because the row colour callback recognises the first row by rowCounter
    // == 0.
    module.rowCounter = 0;
    // Editions without the owner string skip its query, so a missing owner-string class raises no
    // message there.
    const OwnerQueries ownerQueries = ThisDigestEdition().ownerString
                                          ? OwnerQueries::kAll
                                          : OwnerQueries::kGeneralInformationOnly;
    // One message for any number of failed readers; the grid is still filled with whatever was
    // read.
    if (ReadManagementItems(module.management, ownerQueries) >= 1)
        ErrorMessage(102, "Failed to creating object.");
    // Columns and header come first, then the rows, then their colours, since PaintItemRows works
    // on the rows FillItemGrid added.
    SetItemColumns(*grid_);
    SetSummaryHeader();
    FillSummaryGrid();
    PaintItemRows(*grid_);
    // With at least one item row, the cursor lands on the first item's label. With only the header
    // row, it stays on the header's group column.
    if (grid_->Rows() > 1) {
        grid_->SetRow(1);
        grid_->SetCol(kLabelCol);
    } else {
        grid_->SetRow(0);
        grid_->SetCol(kGroupCol);
    }
    // Terminate unhooks the same window handle.
    views::HookGridWheel(grid_->hWnd());
}

void KALDigestCtl::Terminate() {
    views::UnhookGridWheel(grid_->hWnd());
}

void KALDigestCtl::SetSummaryHeader() {
    ManagementTemplate view(gModule->management);
    // Header cells get the button-face back colour and the member gets button text; the row
    // callback later overrides the member.
    SetItemHeader(*grid_, view, [this] {
        grid_->SetCellBackColor(views::kButtonFaceColor);
        grid_->SetMember(plat::ui::kFlexDispGridColor, Variant(views::kButtonTextColor));
    });
}

void KALDigestCtl::FillSummaryGrid() {
    DigestModule& module = gModule.Get();
    ManagementTemplate view(module.management);
    const CustomizeSettings& settings = module.customizeSettings;
    FillItemGrid(*grid_, view, module.management.values, module.rowCounter,
                 {ThisDigestEdition().ownerString,
                  [&](const ManagementItem& item) {
                      // Ordinals are 1-based: item 1 reads settings[0] and item 15 reads
                      // settings[14]. IsShown decides from that one setting.
                      return IsShown(settings[static_cast<std::size_t>(item.ordinal - 1)]);
                  },
                  // AddSummaryRow's colour: the first row's differs from the others'.
                  [this](std::int16_t rowCounter) {
                      // Called for each added row. The member turns silver once a second row is
                      // added and keeps button text with zero or one rows.
                      grid_->SetMember(
                          plat::ui::kFlexDispGridColor,
                          Variant(rowCounter == 0 ? views::kButtonTextColor : kLaterRowsGridColor));
                  },
                  views::kLightRowColor});
}

}  // namespace kal::management
