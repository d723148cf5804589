/*
 * The owner-string editor comes in two editions that differ in WMI class, length limit, too-long
 * message and registration. Initialize reads the machine name through the hosted access control,
 * opens the resource provider, and loads the class's OwnerString into shared state and the box.
 * OwnerString checks the length, asks for confirmation and writes the text into every instance.
 * The stored string in gState is the last value read or written, and the box is reset to it when a
 * check or a write fails.
 */
#include "views/editors/owner_string_ctl.h"

#include "platform/automation/vb.h"
#include "platform/ui/module_state.h"
#include "platform/ui/msgbox.h"
#include "platform/wmi/wbem_errors.h"
#include "shell/common/access_contract.h"

namespace kal::editors {

using namespace win;

namespace {

// Shared by every instance on a thread: the machine name, the resource object and the stored owner
// string.
plat::ui::ModuleState<OwnerState> gState;

constexpr LONG kTitleId = 107;
constexpr const char* kTitle = "Owner Strings";

// Both editions' libraries bear the one name.
plat::com::TypeLibraryInfo KeeperLibrary(const GUID& libid, const IID& dispIid,
                                         const IID& eventsIid) {
    // Both editions register a library named KALKeeper, version 1.0, with the same interface
    // names; only the identifiers differ.
    return {libid, 1, 0, "KALKeeper", {{dispIid, "_KALKeeperCtl"}, {eventsIid, "__KALKeeperCtl"}}};
}

}  // namespace

const OwnerEdition& KeeperEdition() {
    // The fields are the WMI class, the length limit, the too-long message id and its English
    // text, followed by the server description.
    static const OwnerEdition edition{
        "Kalvorn_OwnerString",
        512,
        111,
        "Max string length is 512.",
        {KeeperLibrary(plat::ConstGuid("{44EBA344-DB90-41F7-ACB4-885DFEA52D60}"),
                       plat::ConstGuid("{7357313D-A280-4E49-9AC6-E3743AD0018B}"),
                       plat::ConstGuid("{978202A3-B7CB-4C02-A568-CE474EF8486B}")),
         plat::ConstGuid("{CC2115B3-AAA3-4921-8612-2981B3CF10BC}"), "KALKeeper.KALKeeperCtl"}};
    return edition;
}

const OwnerEdition& KeeperQDEdition() {
    // The QD edition uses its own class, a limit of 200 and message 114.
    static const OwnerEdition edition{
        "Kalvorn_OwnerStringQD",
        200,
        114,
        "Max string length is 200.",
        {KeeperLibrary(plat::ConstGuid("{726CDC27-CC57-457F-8645-25833C02FAB6}"),
                       plat::ConstGuid("{62144F46-6689-4437-8CB7-23AE9C855D72}"),
                       plat::ConstGuid("{F6E3AE91-E3DD-4E1C-AB61-10EF85EF5645}")),
         plat::ConstGuid("{2B012886-4333-4719-AA02-8BA7718B4F46}"), "KALKeeperQD.KALKeeperCtl"}};
    return edition;
}

OwnerStringCtl::OwnerStringCtl(plat::ModuleCounts& counts, const OwnerEdition& edition)
    : ControlObject("KALKeeperCtl", 11505, 6195), edition_(edition), counted_(counts) {}

const plat::DispatchMap<OwnerStringCtl>& OwnerStringCtl::DispMap() {
    static const plat::DispatchMap<OwnerStringCtl> map{
        {kDispEditorMethod, "OwnerString", DISPATCH_METHOD, {}, &OwnerStringCtl::OwnerString},
    };
    return map;
}

views::ViewControlTemplate OwnerStringCtl::View() {
    return {kResourceComponent, gState->view};
}

void OwnerStringCtl::Message(LONG id, const char* english) {
    View().ShowMessage(id, english, kTitleId, kTitle);
}

void OwnerStringCtl::Design(plat::ui::Surface& surface) {
    reach_ = &surface.Add<plat::ui::HostedControl>("KALReach1", plat::ui::Rect{},
                                                   GuidText(reach::kReachClsid));
    ownerText_ = &surface.Add<plat::ui::TextBox>("OwnerText", plat::ui::Rect{0, 0, 11500, 6200});
    ownerText_->SetMultiLine(true);
    ownerText_->SetTabIndex(0);
    ownerText_->SetFont({"MS Gothic", 9, 128, 400});
}

void OwnerStringCtl::Initialize() {
    // On failure nothing else is loaded, and OwnerString will later refuse to write.
    if (!View().ReadConnectionName(reach_)) {
        Message(101, "Computer Name was not found from registry.");
        return;
    }
    // Kept for the confirmation prompt, which has no English text of its own.
    View().OpenResourceProvider();
    // The result is not checked, so after a failure the box shows the previous stored string,
    // which is empty on first use.
    ReadOwnerString();
    ownerText_->SetText(gState->storedOwnerString);
}

bool OwnerStringCtl::ReadOwnerString() {
    try {
        ForEachInstance(gState->view.machineName, edition_.className, [](IDispatch* instance) {
            // With several instances the last one wins; an instance without a value gives the
            // empty text.
            gState->storedOwnerString = PropertyText(instance, "OwnerString");
        });
        return true;
    } catch (const vb::Error&) {
        Message(102, "Failed to create object.");
        return false;
    }
}

void OwnerStringCtl::OwnerString(plat::DispCall&) {
    // Without the chosen machine's name a write would land on this machine instead.
    if (!View().MachineNameRead()) {
        Message(101, "Computer Name was not found from registry.");
        return;
    }
    // In the standard edition 512 characters pass, while 513 shows message 111, resets the box and
    // writes nothing.
    LONG n = vb::Len(ownerText_->Text());
    if (n > edition_.maxLength) {
        Message(edition_.tooLongId, edition_.tooLongEnglish);
        ownerText_->SetText(gState->storedOwnerString);
        return;
    }
    // The prompt comes from the resource object kept so far: no new attempt, no English text.
    LONG promptId = 301, titleId = kTitleId;
    // Both texts come from the object opened in Initialize, or are kNoLocalData if none was
    // opened.
    std::string prompt = View().ResourceString(promptId);
    std::string title = View().ResourceString(titleId);
    // The default button is No, and only Yes goes on to write.
    if (MsgBox(prompt, vbYesNo | vbDefaultButton2, title) != vbYes) return;
    if (WriteOwnerProperty(edition_.className, "OwnerString", Variant(ownerText_->Text())))
        gState->storedOwnerString = ownerText_->Text();
    else
        ownerText_->SetText(gState->storedOwnerString);
}

// Every call reports its own outcome, including success with "Registered.".
bool OwnerStringCtl::WriteOwnerProperty(const std::string& className,
                                        const std::string& propertyName, const Variant& value) {
    try {
        WriteEveryInstance(gState->view.machineName, className, propertyName, value);
        Message(116, "Registered.");
        return true;
    } catch (const vb::Error& e) {
        // The error number is compared as an HRESULT to pick the access-denied message over the
        // general one.
        if (static_cast<HRESULT>(e.Number()) == WBEM_E_ACCESS_DENIED)
            Message(115, "Access is denied.");
        else
            Message(102, "Failed to create object.");
        return false;
    }
}

}  // namespace kal::editors
