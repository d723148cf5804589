/*
 * A fixed dialog of check boxes that chooses which management items are shown, laid out from a
 * table of placed controls. An edition without the owner-string row gets a derived layout without
 * that box. DesignOf picks the layout each time, so design, captions, show and take all walk the
 * same controls. Design builds the controls, then OnLoad sets resource captions, loads the
 * settings through the hosted NetInfo1 control and ticks the boxes. OK copies the boxes into the
 * module's settings, writes each one to the registry and unloads; Cancel only unloads. The
 * module's customizeSettings holds each item at index ordinal − 1.
 */
#include "views/management/control/customize_form.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/automation/vb.h"
#include "shell/common/access_contract.h"
#include "shell/common/write_key.h"
#include "views/management/control/helm_ctl.h"

namespace kal::management {

using namespace win;
using plat::ui::Button;
using plat::ui::CheckBox;
using plat::ui::Control;
using plat::ui::Frame;
using plat::ui::HostedControl;
using plat::ui::Rect;

namespace {

// Decides how Design creates a row: as a frame, as a check box on the dialog or on a frame, or as
// a button.
enum class Kind { kFrame, kCheckBox, kButton };

// One control of the design; a check box on a frame is placed relative to it.
struct Placed {
    const char* name;
    Kind kind;
    const char* caption;
    // The resource id of the caption, fetched by LoadCustomizeCaptions.
    LONG textId;
    const char* frame;  // null: the dialog
    // Relative to the frame when frame is set, otherwise relative to the dialog.
    Rect bounds;
    int tabIndex;
    // Ordinal 1 to 15, read and written at index setting − 1 of customizeSettings.
    int setting;  // the item whose setting the box shows; 0 for frames and buttons
};

// In stacking order: chkUUID and chkBIOSVersion sit on the dialog above SysInfFrame, where
// they continue the frame's column.
// clang-format off
constexpr std::array<Placed, 21> kFullDesign{{
    {"SysInfFrame", Kind::kFrame, "System Information", 211, nullptr, {120, 50, 3735, 2415}, 16, 0},
    {"chkModel", Kind::kCheckBox, "Model", 213, "SysInfFrame", {120, 300, 1455, 400}, 0, 1},
    {"chkManufacturer", Kind::kCheckBox, "Manufacturer", 212, "SysInfFrame", {120, 700, 2055, 400}, 1, 2},
    {"chkSerialNo", Kind::kCheckBox, "Serial Number", 214, "SysInfFrame", {120, 1100, 2655, 400}, 2, 3},
    {"chkUUID", Kind::kCheckBox, "UUID", 215, nullptr, {240, 1560, 2655, 400}, 3, 4},
    {"chkBIOSVersion", Kind::kCheckBox, "BIOS Version", 216, nullptr, {240, 1920, 2655, 400}, 4, 5},
    {"OSFrame", Kind::kFrame, "OS", 311, nullptr, {120, 2640, 3735, 1220}, 18, 0},
    {"chkCaption", Kind::kCheckBox, "Caption", 312, "OSFrame", {120, 300, 1815, 400}, 5, 6},
    {"chkVersion", Kind::kCheckBox, "Version", 313, "OSFrame", {120, 700, 2295, 400}, 6, 7},
    {"UserFrame", Kind::kFrame, "User", 411, nullptr, {120, 3960, 3735, 1575}, 19, 0},
    {"chkOwner", Kind::kCheckBox, "Owner", 412, "UserFrame", {120, 300, 2655, 400}, 7, 8},
    {"chkOrganize", Kind::kCheckBox, "Organization", 413, "UserFrame", {120, 700, 2655, 400}, 8, 9},
    {"chkCompName", Kind::kCheckBox, "Computer Name", 414, "UserFrame", {120, 1100, 1935, 400}, 9, 10},
    {"OwnerFrame", Kind::kFrame, "Owner Information", 511, nullptr, {4440, 50, 4215, 2415}, 20, 0},
    {"chkOwnerString", Kind::kCheckBox, "Owner String", 512, "OwnerFrame", {120, 300, 3855, 400}, 10, 11},
    {"chkSystemName", Kind::kCheckBox, "System Name", 513, "OwnerFrame", {120, 700, 3855, 400}, 11, 12},
    {"chkSystemLocation", Kind::kCheckBox, "System Location", 514, "OwnerFrame", {120, 1100, 3975, 400}, 12, 13},
    {"chkPrimaryName", Kind::kCheckBox, "System Primary User Name", 515, "OwnerFrame", {120, 1500, 3975, 400}, 13, 14},
    {"chkPrimaryPhone", Kind::kCheckBox, "System Primary User Phone", 516, "OwnerFrame", {120, 1900, 3735, 400}, 14, 15},
    {"cmdSet", Kind::kButton, "OK", 702, nullptr, {5160, 4560, 1215, 375}, 15, 0},
    {"CancelButton", Kind::kButton, "Cancel", 703, nullptr, {7080, 4560, 1215, 375}, 17, 0},
}};
// clang-format on

// The Zel edition's dialog: no Owner String box; the owner frame is shorter, its boxes move up
// and the tab indexes after them close the gap.
std::vector<Placed> ZelDesign() {
    // Copies each entry, so kFullDesign itself is never changed.
    std::vector<Placed> design;
    for (Placed placed : kFullDesign) {
        std::string_view name = placed.name;
        // Owner String is setting 11; its entry is dropped entirely.
        if (name == "chkOwnerString") continue;
        if (name == "OwnerFrame") placed.bounds.height = 1935;
        if (placed.frame && std::string_view(placed.frame) == "OwnerFrame")
            placed.bounds.top = 240 + 360 * (placed.setting - 12);
        // Indexes 11 to 15, from System Name through cmdSet, drop by one to take index 10, which
        // Owner String left free.
        if (placed.tabIndex > 10 && placed.tabIndex < 16) placed.tabIndex -= 1;
        // Cancel moves from 17 to 16.
        if (name == "CancelButton") placed.tabIndex = 16;
        design.push_back(placed);
    }
    return design;
}

// Returns a fresh copy on each call; editions with the owner-string row get the full design.
std::vector<Placed> DesignOf(const HelmEdition& edition) {
    if (!edition.ownerStringRow) return ZelDesign();
    return {kFullDesign.begin(), kFullDesign.end()};
}

// The font of frames and check boxes. Buttons keep their default font, except Cancel.
const plat::ui::Font kBoxFont{"MS PGothic", 9.75, 128, 400};
const plat::ui::Font kCancelFont{"MS Gothic", 9, 128, 400};

constexpr LONG kClientWidth = 8850;
constexpr LONG kClientHeight = 5730;
// Where the client area opens on the screen; the dialog is not centred.
constexpr LONG kClientLeft = 2760;
constexpr LONG kClientTop = 3750;

// Only the matching kind takes the caption; a null control, or one of any other kind, is left as
// it is.
void SetCaptionOf(Control* control, std::string caption) {
    if (auto* frame = dynamic_cast<Frame*>(control)) frame->SetCaption(std::move(caption));
    if (auto* box = dynamic_cast<CheckBox*>(control)) box->SetCaption(std::move(caption));
    if (auto* button = dynamic_cast<Button*>(control)) button->SetCaption(std::move(caption));
}

}  // namespace

// A fixed border, with no control box and no min or max buttons, and no entry in the taskbar.
Customize::Customize(HelmModule& module, const HelmEdition& edition)
    : Form("Customize", kClientWidth, kClientHeight), module_(module), edition_(edition) {
    SetBorderStyle(kFixedDialog);
    SetControlBox(false);
    SetMinButton(false);
    SetMaxButton(false);
    SetShowInTaskbar(false);
}

// False only for the owner-string item in an edition without its row; true for every other
// ordinal.
bool Customize::HasBox(int ordinal) const {
    return edition_.ownerStringRow || ordinal != kOwnerStringItem;
}

void Customize::Design() {
    // Each load starts from the designed caption, as it starts from the designed controls.
    SetCaption("Customize Option");
    // Half the difference between the outer and client widths is the border on one side.
    LONG border = (OuterWidth() - Width()) / 2;
    // The height difference less the bottom border is the title bar plus the top border, so the
    // client area opens at kClientLeft, kClientTop.
    MoveTo(kClientLeft - border, kClientTop - (OuterHeight() - Height() - border));
    for (const Placed& placed : DesignOf(edition_)) {
        // In both designs each frame comes before its boxes, so Find has already got the frame
        // here.
        Control* frame = placed.frame ? Find(placed.frame) : nullptr;
        Control* control = nullptr;
        switch (placed.kind) {
            case Kind::kFrame:
                control = &Add<Frame>(placed.name, placed.bounds);
                break;
            case Kind::kCheckBox:
                // AddOn places the box in the frame's coordinates.
                control = frame ? &AddOn<CheckBox>(*frame, placed.name, placed.bounds)
                                : &Add<CheckBox>(placed.name, placed.bounds);
                break;
            case Kind::kButton:
                control = &Add<Button>(placed.name, placed.bounds);
                break;
        }
        SetCaptionOf(control, placed.caption);
        control->SetTabIndex(placed.tabIndex);
        if (placed.kind != Kind::kButton) control->SetFont(kBoxFont);
    }
    FindAs<Button>("CancelButton")->SetFont(kCancelFont);
    FindAs<Button>("cmdSet")->OnClick([this] { cmdSet_Click(); });
    FindAs<Button>("CancelButton")->OnClick([this] { CancelButton_Click(); });
    // A hidden access control with an empty rectangle. OnLoad and SaveCustomizeOptions reach it by
    // name to read and write the settings.
    Add<HostedControl>("NetInfo1", Rect{}, GuidText(reach::kReachClsid));
    SetFocusTo("chkModel");
}

// Captions come first, then the settings are loaded; the boxes are set only after that, so they
// show the loaded values.
void Customize::OnLoad() {
    LoadCustomizeCaptions();
    ManagementTemplate view(module_.management);
    // Receives the hosted object, the registry machine name and the module's settings.
    LoadCustomizeOptions(view, FindAs<HostedControl>("NetInfo1")->Object().Get(),
                         module_.management.registryMachineName, module_.customizeSettings);
    ShowCustomizeOptions();
}

void Customize::LoadCustomizeCaptions() {
    ManagementTemplate view(module_.management);
    // Without resources the designed English captions stay.
    if (!view.OpenResourceProvider()) return;
    auto text = [&](LONG id) { return view.ResourceString(id); };
    // Id 701 is the dialog's caption.
    SetCaption(text(701));
    std::vector<Placed> design = DesignOf(edition_);
    // The buttons first, then the frames and boxes in the order of their texts.
    std::ranges::stable_sort(design, [](const Placed& a, const Placed& b) {
        bool aButton = a.kind == Kind::kButton, bButton = b.kind == Kind::kButton;
        if (aButton != bButton) return aButton;
        return a.textId < b.textId;
    });
    // Find works by name, so each control receives the text of its own id.
    for (const Placed& placed : design) SetCaptionOf(Find(placed.name), text(placed.textId));
}

void Customize::ShowCustomizeOptions() {
    for (const Placed& placed : DesignOf(edition_)) {
        // Skips frames, buttons and a missing owner-string box.
        if (placed.setting == 0 || !HasBox(placed.setting)) continue;
        const std::string& setting =
            module_.customizeSettings[static_cast<std::size_t>(placed.setting - 1)];
        FindAs<CheckBox>(placed.name)
            ->SetValue(IsShown(setting) ? CheckBox::kChecked : CheckBox::kUnchecked);
    }
}

void Customize::TakeCustomizeOptions() {
    for (const Placed& placed : DesignOf(edition_)) {
        if (placed.setting == 0 || !HasBox(placed.setting)) continue;
        // Any state other than checked counts as unchecked.
        bool checked = FindAs<CheckBox>(placed.name)->Value() == CheckBox::kChecked;
        module_.customizeSettings[static_cast<std::size_t>(placed.setting - 1)] =
            std::string(checked ? kShown : kHidden);
    }
}

// Makes one SetRegSZValue call through the hosted object for each ordinal in kDialogSettingOrder,
// counting the failures so that at most one error box follows.
void Customize::SaveCustomizeOptions() {
    ManagementTemplate view(module_.management);
    IDispatch* reach = FindAs<HostedControl>("NetInfo1")->Object().Get();
    // The prefix from WriteAccessKey is joined directly to the machine name.
    const std::string machine = reach::WriteAccessKey() + module_.management.registryMachineName;
    int failed = 0;
    for (int ordinal : kDialogSettingOrder) {
        const ManagementItem& item = ItemOf(ordinal);
        Variant done =
            vb::Invoke(reach, reach::kDispSetRegSZValue, DISPATCH_METHOD,
                       {Variant(machine), Variant(std::string(item.settingSubkey)),
                        Variant(std::string(item.settingValue)),
                        Variant(module_.customizeSettings[static_cast<std::size_t>(ordinal - 1)])});
        // A result of 0 counts as a failed write; the loop still goes on to the remaining
        // settings.
        if (vb::CLng(done) == 0) ++failed;
    }
    if (failed > 0) ShowRegistryError(view);
}

// The boxes are taken before saving, so the saved values are those on screen. The dialog unloads
// even when a write failed.
void Customize::cmdSet_Click() {
    TakeCustomizeOptions();
    SaveCustomizeOptions();
    Unload();
}

void Customize::CancelButton_Click() {
    // Leaves customizeSettings exactly as it was loaded.
    Unload();
}

}  // namespace kal::management
