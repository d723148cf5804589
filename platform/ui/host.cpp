/*
 * Hosts controls on one page Surface, creating each as a HostedControl and passing user actions
 * and rendering to that surface. Script calls go through Call, which finds the control by name,
 * requires a created object and a passing safe-for-scripting check, and only then invokes the
 * member late-bound on the hosted control.
 */
#include "platform/ui/host.h"

#include "platform/automation/vberror.h"
#include "platform/com/objectsafety.h"
#include "platform/registry/registry.h"

namespace plat::ui {

namespace {

constexpr const char* kSafeForScripting = "{7DD95801-9882-11CF-9FA9-00AA006C42C4}";

}  // namespace

bool SafeForScripting(win::IUnknown* object, const win::CLSID& clsid) {
    if (!object) return false;
    win::ComPtr<win::IObjectSafety> safety;
    // When the object has IObjectSafety, its answer decides alone: a refused option returns false
    // without consulting the registry.
    if (win::SUCCEEDED(object->QueryInterface(win::IID_IObjectSafety, safety.VoidAddress()))) {
        return win::SUCCEEDED(safety->SetInterfaceSafetyOptions(
            &win::IID_IDispatch, win::INTERFACESAFE_FOR_UNTRUSTED_CALLER,
            win::INTERFACESAFE_FOR_UNTRUSTED_CALLER));
    }
    // Otherwise the class must have the category key under
    // HKEY_CLASSES_ROOT\CLSID\{clsid}\Implemented Categories; the key is only opened to test that
    // it exists, then closed.
    std::string key =
        "CLSID\\" + win::GuidText(clsid) + "\\Implemented Categories\\" + kSafeForScripting;
    win::HKEY found = nullptr;
    if (win::RegOpenKeyEx(win::HKEY_CLASSES_ROOT, key.c_str(), 0, win::KEY_READ, &found) !=
        win::ERROR_SUCCESS) {
        return false;
    }
    win::RegCloseKey(found);
    return true;
}

ControlHost::ControlHost(std::string pageName) : page_(std::move(pageName), 0, 0) {}

ControlHost::~ControlHost() = default;

HostedControl& ControlHost::Create(std::string name, std::string_view classOrProgId, Rect bounds) {
    return page_.Add<HostedControl>(std::move(name), bounds, std::string(classOrProgId));
}

HostedControl* ControlHost::Find(std::string_view name) const {
    return page_.FindAs<HostedControl>(name);
}

win::Variant ControlHost::Call(std::string_view control, std::string_view member,
                               std::vector<win::Variant> args, win::WORD flags) {
    HostedControl* hosted = Find(control);
    // The checks run in this order, so a missing name raises 424 first and an uncreated control
    // raises 91 before any safety check.
    if (!hosted) win::vb::Raise(424, "Object required: '" + std::string(control) + "'");
    if (!hosted->Object()) win::vb::Raise(win::vb::vbErrObjectNotSet);
    if (!SafeForScripting(hosted->Object().Get(), hosted->Clsid())) {
        win::vb::Raise(win::vb::vbErrCantCreateObject);
    }
    return hosted->Call(member, flags, std::move(args));
}

std::string ControlHost::Act(std::string_view control, std::string_view verb,
                             std::string_view argument) {
    return page_.Act(control, verb, argument);
}

std::string ControlHost::Render() const {
    std::vector<std::string> lines{"Page " + page_.Name()};
    page_.RenderControls(lines, 2);
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

}  // namespace plat::ui
