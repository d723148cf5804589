/*
 * The general-information editor builds its form, reads DMTF_GeneralInformation of the chosen
 * machine into shared state and the boxes, and writes three edited boxes back. Design must create
 * the controls before Initialize reads the machine name through the hosted access control.
 * GeneralInformation refuses to write until that read has succeeded. The stored strings in gState
 * hold the last values read or written, and a box that fails a length check or a write is reset to
 * its stored value.
 */
#include "views/editors/general_info_ctl.h"

#include "platform/automation/vb.h"
#include "platform/ui/module_state.h"
#include "platform/ui/msgbox.h"
#include "platform/wmi/wbem_errors.h"
#include "shell/common/access_contract.h"

namespace kal::editors {

using namespace win;
using plat::ui::Label;
using plat::ui::Rect;
using plat::ui::TextBox;

namespace {

// Shared by every instance of the control on a thread, including the machine name, the resource
// object, the stored values and the failure flag.
plat::ui::ModuleState<GeneralState> gState;

// The resource id of every message title; kTitle is its English fallback.
constexpr LONG kTitleId = 106;
constexpr const char* kTitle = "General Information";
constexpr const char* kClass = "DMTF_GeneralInformation";
// Applied to the surface and to every label.
constexpr LONG kBackColor = plat::ui::Rgb(184, 209, 245);

const plat::ui::Font& EditorFont() {
    // A function-local static, so every label and box refers to one font built on first use.
    static const plat::ui::Font font{"MS Gothic", 9, 128, 400};
    return font;
}

Label& AddLabel(plat::ui::Surface& surface, const char* name, Rect bounds, int tabIndex) {
    auto& label = surface.Add<Label>(name, bounds);
    label.SetAlignment(1);
    label.SetBackColor(kBackColor);
    label.SetTabIndex(tabIndex);
    label.SetFont(EditorFont());
    return label;
}

TextBox& AddBox(plat::ui::Surface& surface, const char* name, Rect bounds, int tabIndex,
                bool multiLine) {
    auto& box = surface.Add<TextBox>(name, bounds);
    box.SetMultiLine(multiLine);
    box.SetTabIndex(tabIndex);
    box.SetFont(EditorFont());
    return box;
}

}  // namespace

// A function-local static, so both registration and the class factory see the same identifiers,
// library and ProgID.
const EditorServer& OverviewServer() {
    static const EditorServer server{
        {plat::ConstGuid("{93FF7B60-8D97-429D-8A8F-07D7AC7684AC}"),
         1,
         0,
         "KALOverview",
         {{plat::ConstGuid("{3BB70B93-99A1-404A-9ED1-84691C218D5A}"), "_KALKeeperCtl"},
          {plat::ConstGuid("{3FB00A35-FC3D-4D2E-85E6-AFCEF0F7C962}"), "__KALKeeperCtl"}}},
        plat::ConstGuid("{DC33EEB5-A1E6-440E-BC07-224F6D991857}"),
        "KALOverview.KALKeeperCtl"};
    return server;
}

GeneralInfoCtl::GeneralInfoCtl(plat::ModuleCounts& counts)
    : ControlObject("KALKeeperCtl", 11505, 6195), counted_(counts) {}

// Only GeneralInformation is exposed, with no parameters, at the editors' shared dispatch id.
const plat::DispatchMap<GeneralInfoCtl>& GeneralInfoCtl::DispMap() {
    static const plat::DispatchMap<GeneralInfoCtl> map{
        {kDispEditorMethod,
         "GeneralInformation",
         DISPATCH_METHOD,
         {},
         &GeneralInfoCtl::GeneralInformation},
    };
    return map;
}

views::ViewControlTemplate GeneralInfoCtl::View() {
    // Built anew on each use. It refers to gState's TemplateState, so all instances share one
    // resource object and one machine name.
    return {kResourceComponent, gState->view};
}

void GeneralInfoCtl::Message(LONG id, const char* english) {
    View().ShowMessage(id, english, kTitleId, kTitle);
}

void GeneralInfoCtl::Design(plat::ui::Surface& surface) {
    surface.SetBackColor(kBackColor);
    // Given an empty rectangle; it is used only by ReadConnectionName.
    reach_ =
        &surface.Add<plat::ui::HostedControl>("KALReach1", Rect{}, GuidText(reach::kReachClsid));
    labelSystemName_ = &AddLabel(surface, "LabelSystemName", {120, 1000, 1815, 855}, 0);
    textSystemName_ = &AddBox(surface, "TextSystemName", {2040, 240, 10470, 1600}, 1, true);
    labelSystemLocation_ = &AddLabel(surface, "LabelSystemLocation", {120, 3100, 1815, 855}, 2);
    textSystemLocation_ =
        &AddBox(surface, "TextSystemLocation", {2040, 2000, 10470, 2350}, 3, true);
    labelPrimaryUserName_ =
        &AddLabel(surface, "LabelSystemPrimaryUserName", {120, 4600, 1815, 495}, 4);
    textPrimaryUserName_ =
        &AddBox(surface, "TextSystemPrimaryUserName", {2040, 4500, 10470, 375}, 5, false);
    // The primary user name is not checked or written by GeneralInformation.
    textPrimaryUserName_->SetLocked(true);
    labelPrimaryUserPhone_ =
        &AddLabel(surface, "LabelSystemPrimaryUserPhone", {120, 5500, 1815, 375}, 6);
    textPrimaryUserPhone_ =
        &AddBox(surface, "TextSystemPrimaryUserPhone", {2040, 5000, 10470, 1500}, 7, true);
}

void GeneralInfoCtl::Initialize() {
    auto view = View();
    // On failure the labels and boxes are left unset, and the unset flag later blocks
    // GeneralInformation.
    if (!view.ReadConnectionName(reach_)) {
        Message(101, "Computer Name was not found from registry.");
        return;
    }
    // A single open attempt decides all four captions: either resources 401 to 404 or the English
    // ones.
    if (view.OpenResourceProvider()) {
        LONG ids[] = {401, 402, 403, 404};
        labelSystemName_->SetCaption(view.ResourceString(ids[0]));
        labelSystemLocation_->SetCaption(view.ResourceString(ids[1]));
        labelPrimaryUserName_->SetCaption(view.ResourceString(ids[2]));
        labelPrimaryUserPhone_->SetCaption(view.ResourceString(ids[3]));
    } else {
        labelSystemName_->SetCaption("System Name:");
        labelSystemLocation_->SetCaption("System Location:");
        labelPrimaryUserName_->SetCaption("Primary User Name:");
        labelPrimaryUserPhone_->SetCaption("Primary User Phone:");
    }
    // The result is not checked. After a failed read the boxes show whatever gState held before,
    // which is empty on first use.
    ReadGeneralInformation();
    auto& state = gState.Get();
    textSystemName_->SetText(state.storedSystemName);
    textSystemLocation_->SetText(state.storedSystemLocation);
    textPrimaryUserName_->SetText(state.storedPrimaryUserName);
    textPrimaryUserPhone_->SetText(state.storedPrimaryUserPhone);
}

bool GeneralInfoCtl::ReadGeneralInformation() {
    try {
        // With several instances the last one wins. With none, the stored values stay as they
        // were.
        ForEachInstance(gState->view.machineName, kClass, [](IDispatch* instance) {
            auto& state = gState.Get();
            state.storedSystemName = PropertyText(instance, "SystemName");
            state.storedSystemLocation = PropertyText(instance, "SystemLocation");
            state.storedPrimaryUserName = PropertyText(instance, "SystemPrimaryUserName");
            state.storedPrimaryUserPhone = PropertyText(instance, "SystemPrimaryUserPhone");
        });
        return true;
    } catch (const vb::Error&) {
        // Binding, query and property failures all get the same message. A failure partway through
        // an instance may leave some stored values already replaced.
        Message(102, "Failed to create object.");
        return false;
    }
}

void GeneralInfoCtl::GeneralInformation(plat::DispCall&) {
    // Without the chosen machine's name a write would land on this machine instead.
    if (!View().MachineNameRead()) {
        Message(101, "Computer Name was not found from registry.");
        return;
    }
    auto& state = gState.Get();
    // Reset so that the first failing write of this call shows its message.
    state.failureShown = false;
    // Per-box length limits with their two resource ids and English text. For example, a
    // 65-character system name exceeds 64, so the texts of 113 and 202 are joined under title 106,
    // the box is reset and nothing is written.
    struct Check {
        TextBox* box;
        const std::string* stored;
        LONG limit;
        LONG firstId;
        LONG secondId;
        const char* english;
    } checks[] = {
        {textSystemName_, &state.storedSystemName, 64, 113, 202, "Max string length is 64."},
        {textSystemLocation_, &state.storedSystemLocation, 128, 112, 203,
         "Max string length is 128."},
        {textPrimaryUserPhone_, &state.storedPrimaryUserPhone, 64, 113, 204,
         "Max string length is 64."},
    };
    for (const auto& c : checks) {
        // Checking stops at the first box that is too long. Later boxes are not checked and no
        // write happens.
        if (vb::Len(c.box->Text()) <= c.limit) continue;
        auto view = View();
        std::string text = c.english, title = kTitle;
        // A fresh open attempt. Success gives the two resource texts joined together; failure
        // keeps the English text and kTitle.
        if (view.OpenResourceProvider()) {
            LONG first = c.firstId, second = c.secondId, titleId = kTitleId;
            text = view.ResourceString(first);
            text += view.ResourceString(second);
            title = view.ResourceString(titleId);
        }
        MsgBox(text, vbOKOnly, title);
        c.box->SetText(*c.stored);
        return;
    }
    // The prompt comes from the resource object kept so far: no new attempt, no English text.
    LONG promptId = 302, titleId = kTitleId;
    // If no resource object has ever been opened, both the prompt and the title come back as
    // kNoLocalData.
    std::string prompt = View().ResourceString(promptId);
    std::string title = View().ResourceString(titleId);
    // The default button is No, and any answer other than Yes leaves without writing.
    if (MsgBox(prompt, vbYesNo | vbDefaultButton2, title) != vbYes) return;

    struct Write {
        const char* property;
        TextBox* box;
        std::string* stored;
    } writes[] = {
        {"SystemName", textSystemName_, &state.storedSystemName},
        {"SystemLocation", textSystemLocation_, &state.storedSystemLocation},
        {"SystemPrimaryUserPhone", textPrimaryUserPhone_, &state.storedPrimaryUserPhone},
    };
    bool allWritten = true;
    // Each property is written on its own, and a failure does not stop the rest. For example, if
    // the location is denied, the name and phone are stored, the location box is reset and one
    // "Access is denied." appears without "Registered.".
    for (const auto& w : writes) {
        if (WriteGeneralProperty(kClass, w.property, Variant(w.box->Text()))) {
            *w.stored = w.box->Text();
        } else {
            allWritten = false;
            w.box->SetText(*w.stored);
        }
    }
    // Shown only when all three writes succeeded.
    if (allWritten) Message(116, "Registered.");
}

bool GeneralInfoCtl::WriteGeneralProperty(const std::string& className,
                                          const std::string& propertyName, const Variant& value) {
    try {
        WriteEveryInstance(gState->view.machineName, className, propertyName, value);
        return true;
    } catch (const vb::Error& e) {
        // One message for the first failure of the call; the boxes show what else failed.
        auto& state = gState.Get();
        if (!state.failureShown) {
            state.failureShown = true;
            // The error number is compared as an HRESULT to tell access denied apart from every
            // other failure.
            if (static_cast<HRESULT>(e.Number()) == WBEM_E_ACCESS_DENIED)
                Message(115, "Access is denied.");
            else
                Message(102, "Failed to create object.");
        }
        return false;
    }
}

}  // namespace kal::editors
