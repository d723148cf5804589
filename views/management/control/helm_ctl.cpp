/*
 * Implements the management view control, its three editions and the per-thread module it shares
 * with its dialog. Design places a hidden access control and the grid. Initialize reads the
 * connection name through that control and reads the item values into the module. It then builds
 * the grid with the item_grid steps and hooks the mouse wheel, which Terminate unhooks.
 * ViewCustomizeWindow, the one dispatched method, refuses when no machine name was read; otherwise
 * it shows, modally, the one Customize dialog kept in the module.
 */
#include "views/management/control/helm_ctl.h"

#include "platform/automation/vb.h"
#include "platform/ui/module_state.h"
#include "shell/common/access_contract.h"
#include "views/common/grid_look.h"
#include "views/common/grid_scroll.h"
#include "views/management/control/customize_form.h"
#include "views/management/control/item_grid.h"

namespace kal::management {

using namespace win;

namespace {

// One HelmModule per thread, reached through Get(); Initialize, FillManagementGrid,
// ViewCustomizeWindow and the Customize dialog all work on that same instance.
plat::ui::ModuleState<HelmModule> gModule;

constexpr const char* kErrorTitle = "Management Info - Error";

// All three editions' libraries bear the one name.
plat::com::TypeLibraryInfo StewardLibrary(const GUID& libid, const IID& dispIid,
                                          const IID& eventsIid) {
    // Version 1.0 for every edition; only the three identifiers passed in tell the libraries
    // apart.
    return {libid, 1, 0, "KALSteward", {{dispIid, "_KALHelmCtl"}, {eventsIid, "__KALHelmCtl"}}};
}

}  // namespace

const HelmEdition& StewardEdition() {
    // Built on the first call and kept; the Zel edition's false flag is what drops the Owner
    // String row from the grid and its box from the dialog.
    static const HelmEdition edition{
        {StewardLibrary(plat::ConstGuid("{8F04474D-FC84-4E0F-9E46-D3163BAB55CC}"),
                        plat::ConstGuid("{9332B84C-5FC9-410D-B892-DA0117709FD8}"),
                        plat::ConstGuid("{6646F75F-CF8D-4A81-A014-16381E574289}")),
         plat::ConstGuid("{0CC3A15E-0F02-4BF4-A6E5-A6055F2E22C0}"), "KALSteward.KALHelmCtl"},
        0x6003000D,
        true};
    return edition;
}

const HelmEdition& StewardQDEdition() {
    static const HelmEdition edition{
        {StewardLibrary(plat::ConstGuid("{B8511F29-0E3A-4998-9C9C-7845EB58EAE3}"),
                        plat::ConstGuid("{2C7191A3-4080-4ED6-9276-74B953828568}"),
                        plat::ConstGuid("{2099862C-FC02-430C-9D72-560AC9FB27A9}")),
         plat::ConstGuid("{A6989FB0-5A90-4BB6-93BF-8CF2B21909A6}"), "KALStewardQD.KALHelmCtl"},
        0x60030011,
        true};
    return edition;
}

const HelmEdition& StewardZelEdition() {
    static const HelmEdition edition{
        {StewardLibrary(plat::ConstGuid("{07AED430-AF5D-4D5C-BAA0-F14B28E96572}"),
                        plat::ConstGuid("{F11BB98C-9F85-4BBB-BA42-4379AA39D7C7}"),
                        plat::ConstGuid("{FB423816-BF4C-4507-8247-9F7CE3EE9596}")),
         plat::ConstGuid("{F30A4CD2-CC92-4A4A-8712-91AAA0969676}"), "KALStewardZel.KALHelmCtl"},
        0x60030010,
        false};
    return edition;
}

HelmModule::HelmModule() = default;
HelmModule::~HelmModule() = default;

HelmModule& ThisHelmModule() {
    return gModule.Get();
}

KALHelmCtl::KALHelmCtl(plat::ModuleCounts& counts)
    : ControlObject("KALHelmCtl", 11505, 6300), counted_(counts) {}

const plat::DispatchMap<KALHelmCtl>& KALHelmCtl::DispMap() {
    // The DISPID comes from the edition, so each deliverable publishes ViewCustomizeWindow under
    // its own id (0x6003000D, 0x60030011 or 0x60030010).
    static const plat::DispatchMap<KALHelmCtl> map{
        {ThisEdition().viewCustomizeWindowId,
         "ViewCustomizeWindow",
         DISPATCH_METHOD,
         {},
         &KALHelmCtl::ViewCustomizeWindow},
    };
    return map;
}

void KALHelmCtl::Design(plat::ui::Surface& surface) {
    surface.SetBackColor(plat::ui::Rgb(184, 209, 245));
    // This zero-size access control is the one Initialize hands to ReadConnectionName.
    netInfo_ = &surface.Add<plat::ui::HostedControl>("NetInfo1", plat::ui::Rect{},
                                                     GuidText(reach::kReachClsid));
    // The grid starts with two rows, which is all that remains when Initialize stops early; the
    // second is the empty row that FillItemGrid adds in front of and then removes.
    grid_ = &surface.Add<plat::ui::FlexGrid>("MSHFlexGrid1", plat::ui::Rect{0, 0, 11500, 6300}, 2,
                                             3, 1, 0);
    grid_->SetFont({"MS PGothic", 12, 128, 400});
}

void KALHelmCtl::ErrorMessage(LONG id, const char* english) {
    ManagementTemplate(gModule->management).ShowMessage(id, english, 103, kErrorTitle);
}

void KALHelmCtl::Initialize() {
    HelmModule& module = gModule.Get();
    ManagementTemplate view(module.management);
    // On failure nothing else runs: no widths, header, values or wheel hook, so the grid stays as
    // designed.
    if (!view.ReadConnectionName(netInfo_)) {
        ErrorMessage(101, "Computer Name was not found from registry.");
        return;
    }
    module.management.noValueText = view.Text(kNoValueTextId, kNoValueEnglish);
    module.rowCounter = 0;
    // However many reads failed, there is one message, and the grid is still filled with what was
    // read.
    if (ReadManagementItems(module.management) >= 1) ErrorMessage(102, "Failed to create object.");
    SetItemColumns(*grid_);
    SetItemHeader(*grid_, view);
    FillManagementGrid();
    PaintItemRows(*grid_);
    // Puts the current cell on the first data row's label, only when at least one data row exists.
    if (grid_->Rows() > 1) {
        grid_->SetCol(kLabelCol);
        grid_->SetRow(1);
    }
    views::HookGridWheel(grid_->hWnd());
}

void KALHelmCtl::Terminate() {
    views::UnhookGridWheel(grid_->hWnd());
}

void KALHelmCtl::ViewCustomizeWindow(plat::DispCall&) {
    HelmModule& module = gModule.Get();
    // Without the chosen machine's name the settings read and written would be this machine's.
    if (!module.management.templateState.machineNameRead) {
        ErrorMessage(101, "Computer Name was not found from registry.");
        return;
    }
    // Made on the first call and kept in the module; later calls reuse the same dialog, and each
    // Show reloads the settings from the registry, as the tests show.
    if (!module.customize) module.customize = std::make_unique<Customize>(module, ThisEdition());
    try {
        module.customize->Show(plat::ui::vbModal);
    } catch (...) {
        // The page gets the error; the dialog does not stay behind half used.
        module.customize->Unload();
        throw;
    }
}

void KALHelmCtl::FillManagementGrid() {
    HelmModule& module = gModule.Get();
    ManagementTemplate view(module.management);
    module.rowCounter = 0;
    // In this view every item is shown; only the edition's ownerStringRow can drop one, and no
    // per-row hook runs.
    FillItemGrid(*grid_, view, module.management.values, module.rowCounter,
                 {ThisEdition().ownerStringRow,
                  [](const ManagementItem&) { return true; },
                  {},
                  views::kGroupCellForeColor});
}

}  // namespace kal::management
