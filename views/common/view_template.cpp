/*
 * Implements the view template's resource texts, its connection-name read and the IObjectSafety
 * answers shared by every view. A ViewControlTemplate pairs a component name with a TemplateState
 * held elsewhere, so every template built over the same state sees the resource object and machine
 * name left by earlier calls. Text and Texts make a new attempt to open the provider and fall back
 * to the English only when that attempt fails, while ResourceString uses whatever object is
 * already kept. The safety functions sort an interface identifier by its upper-case text and
 * accept exactly one option for each kind.
 */
#include "views/common/view_template.h"

#include "platform/automation/vb.h"
#include "platform/base/codepage.h"
#include "platform/com/com.h"
#include "platform/ui/msgbox.h"
#include "shell/common/access_contract.h"

namespace kal::views {

using namespace win;

namespace {

// None covers every identifier not listed below, and also a null pointer, whose text is empty.
enum class SafetyKind { None, Scripting, Data };

// Matching is done on text: GuidToString gives the upper-case braced form, which is compared with
// fixed strings.
SafetyKind KindOf(const IID* iid) {
    std::string text = GuidToString(iid);
    if (text == "{00020400-0000-0000-C000-000000000046}") return SafetyKind::Scripting;
    if (text == "{0000010A-0000-0000-C000-000000000046}" || text == "{00000109-0000-0000-C000-000000000046}" ||
        text == "{37D84F60-42CB-11CE-8135-00AA004BB851}")
        return SafetyKind::Data;
    return SafetyKind::None;
}

}  // namespace

bool ViewControlTemplate::OpenResourceProvider() {
    try {
        // On success the new object replaces the one held in the shared state. On failure the
        // assignment never runs, so the previous object stays.
        state_.resources = vb::CreateObject(component_ + ".clsResources");
        return true;
    } catch (const vb::Error&) {
        return false;
    }
}

// Without an object the fixed error text comes back and `number` is left unchanged. The id is
// passed by reference, so the resource object may rewrite it, and the rewritten value is copied
// back into the caller's `number`.
std::string ViewControlTemplate::ResourceString(LONG& number) {
    if (!state_.resources) return kNoLocalData;
    Variant id(number);
    Variant text = vb::Invoke(state_.resources, "GetResourceString", DISPATCH_METHOD, {Variant::Ref(id)});
    number = vb::CLng(id);
    return vb::CStr(text);
}

// A fresh open attempt is made on every call. When it fails, the English is returned even though
// an older resource object may still be kept.
std::string ViewControlTemplate::Text(LONG number, std::string_view english) {
    if (!OpenResourceProvider()) return std::string(english);
    return ResourceString(number);
}

std::pair<std::string, std::string> ViewControlTemplate::Texts(LONG first, std::string_view firstEnglish,
                                                               LONG second, std::string_view secondEnglish) {
    if (!OpenResourceProvider()) return {std::string(firstEnglish), std::string(secondEnglish)};
    // The first text is read into a local before the second lookup, so the two calls always run in
    // the order first, then second.
    std::string a = ResourceString(first);
    return {a, ResourceString(second)};
}

void ViewControlTemplate::ShowMessage(LONG text, std::string_view textEnglish, LONG title,
                                      std::string_view titleEnglish) {
    auto [message, caption] = Texts(text, textEnglish, title, titleEnglish);
    MsgBox(message, vbOKOnly, caption);
}

bool ViewControlTemplate::ReadConnectionName(plat::ui::HostedControl* reach) {
    // Cleared before any check, so every early return or failure leaves an empty name and an unset
    // flag.
    state_.machineName.clear();
    state_.machineNameRead = false;
    if (!reach || !reach->Object()) return false;
    try {
        Variant status(LONG{0});
        // The status is passed by reference and only the value 1 counts as a successful read. The
        // returned name is stored even when the status differs, but the flag then stays false.
        Variant name = vb::Invoke(reach->Object(), reach::kDispGetRegSZValue, DISPATCH_METHOD,
                                  {Variant(reach::ReadAccessKey()), Variant(std::string()),
                                   Variant("ConnectionName"), Variant::Ref(status)});
        state_.machineName = vb::CStr(name);
        state_.machineNameRead = vb::CLng(status) == 1;
        return state_.machineNameRead;
    } catch (const vb::Error&) {
        return false;
    }
}

std::string GuidToString(const GUID* guid) {
    if (!guid) return {};
    // Forty wide characters hold the 38 characters of a braced GUID plus the terminator.
    WCHAR buffer[40] = {};
    StringFromGUID2(*guid, buffer, 40);
    std::u16string text(buffer);
    return AnsiUpper(WideToAnsi(text));
}

HRESULT TemplateGetInterfaceSafetyOptions(const IID* iid, DWORD* supported, DWORD* enabled) {
    // Both out-pointers are required. For an unknown interface `*supported` is still written, but
    // `*enabled` is not.
    if (!supported || !enabled) return E_POINTER;
    *supported = INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA;
    switch (KindOf(iid)) {
        // Reported as Set accepts them: scripting through IDispatch, data through persistence.
        case SafetyKind::Scripting: *enabled = INTERFACESAFE_FOR_UNTRUSTED_CALLER; return S_OK;
        case SafetyKind::Data: *enabled = INTERFACESAFE_FOR_UNTRUSTED_DATA; return S_OK;
        case SafetyKind::None: break;
    }
    return E_NOINTERFACE;
}

HRESULT TemplateSetInterfaceSafetyOptions(const IID* iid, DWORD mask, DWORD enabled) {
    // Only bits present in both mask and enabled count, and the call succeeds only when exactly
    // the kind's one flag remains. For example, mask and enabled both holding the caller and data
    // flags gives E_FAIL for either kind, while a mask holding only the caller flag gives S_OK for
    // Scripting. Nothing is stored: the answers are fixed.
    DWORD v = mask & enabled;
    switch (KindOf(iid)) {
        case SafetyKind::Scripting: return v == INTERFACESAFE_FOR_UNTRUSTED_CALLER ? S_OK : E_FAIL;
        case SafetyKind::Data: return v == INTERFACESAFE_FOR_UNTRUSTED_DATA ? S_OK : E_FAIL;
        case SafetyKind::None: break;
    }
    return E_NOINTERFACE;
}

}  // namespace kal::views
