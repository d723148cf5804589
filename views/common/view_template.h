// What every view control carries: the safety answer, the component's resource texts and the
// machine to show, read through the view's hosted access control.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/automation/dispatch.h"
#include "platform/com/objectsafety.h"
#include "platform/ui/control.h"

namespace kal::views {

inline constexpr const char* kNoLocalData = "Error : No Local Data";

// The module-wide values of the template: one set per view deliverable and thread.
struct TemplateState {
    win::ComPtr<win::IDispatch> resources;
    std::string machineName;
    // The last ReadConnectionName succeeded: machineName names the machine chosen, and an
    // empty or failed read never stands for this machine in a write.
    bool machineNameRead = false;
};

// The template of one view: `component` is its resource word ("KALBasics", "KALPieces" ...).
class ViewControlTemplate {
public:
    ViewControlTemplate(std::string component, TemplateState& state)
        : component_(std::move(component)), state_(state) {}

    // A new `<component>.clsResources` object replaces the one kept; false (nothing shown, the
    // old object kept) when it cannot be created.
    bool OpenResourceProvider();
    // "Error : No Local Data" without an object; a failure of GetResourceString passes to the
    // caller as a vb::Error.
    std::string ResourceString(win::LONG& number);
    // The calling pattern for one text: a new decision, then the resource text or the English.
    std::string Text(win::LONG number, std::string_view english);
    // One decision for two texts (a message and its title, two headers).
    std::pair<std::string, std::string> Texts(win::LONG first, std::string_view firstEnglish,
                                              win::LONG second, std::string_view secondEnglish);
    // A message box with an OK button whose text and title are taken with one decision (Texts).
    void ShowMessage(win::LONG text, std::string_view textEnglish, win::LONG title,
                     std::string_view titleEnglish);

    // Reads ConnectionName of this machine through the hosted access control into MachineName.
    // False when the status is not 1, and also when the control is missing or its call fails.
    bool ReadConnectionName(plat::ui::HostedControl* reach);
    const std::string& MachineName() const { return state_.machineName; }
    bool MachineNameRead() const { return state_.machineNameRead; }

    const std::string& Component() const { return component_; }

private:
    std::string component_;
    TemplateState& state_;
};

// The registry form of an interface identifier, upper case; a null pointer gives "".
std::string GuidToString(const win::GUID* guid);

// The safety answer of every view: scripting through IDispatch, initialisation through the
// three persistence interfaces.
win::HRESULT TemplateGetInterfaceSafetyOptions(const win::IID* iid, win::DWORD* supported,
                                               win::DWORD* enabled);
win::HRESULT TemplateSetInterfaceSafetyOptions(const win::IID* iid, win::DWORD mask,
                                               win::DWORD enabled);

// IObjectSafety with the template's answers, for a view control's interface list:
// ControlObject<MyCtl, views::TemplateObjectSafety>.
struct TemplateObjectSafety : win::IObjectSafety {
    win::HRESULT GetInterfaceSafetyOptions(const win::IID* iid, win::DWORD* supported,
                                           win::DWORD* enabled) final {
        return TemplateGetInterfaceSafetyOptions(iid, supported, enabled);
    }
    win::HRESULT SetInterfaceSafetyOptions(const win::IID* iid, win::DWORD mask,
                                           win::DWORD enabled) final {
        return TemplateSetInterfaceSafetyOptions(iid, mask, enabled);
    }

  protected:
    ~TemplateObjectSafety() = default;
};

}  // namespace kal::views
