// The control host: the stand-in for a page in the browser. It creates controls by class
// identifier or ProgID and runs their lifecycle, calls their public members late-bound as page
// script does (only on controls that declare themselves safe for scripting, as the browser
// asks them), delivers a user's actions to their child controls, and renders them as text.
// COM must be initialised on the thread (plat::com::Apartment).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/variant.h"
#include "platform/ui/control.h"

namespace plat::ui {

// The browser's question before script may call a control: the control's IObjectSafety accepts
// "safe for untrusted callers" on IDispatch, or, without that interface, its class is registered
// in the safe-for-scripting category.
bool SafeForScripting(win::IUnknown* object, const win::CLSID& clsid);

class ControlHost {
  public:
    explicit ControlHost(std::string pageName = "page");
    ~ControlHost();
    ControlHost(const ControlHost&) = delete;
    ControlHost& operator=(const ControlHost&) = delete;

    // Creates and starts a control; it stays on the page also when that failed (see Result).
    HostedControl& Create(std::string name, std::string_view classOrProgId, Rect bounds = {});
    HostedControl* Find(std::string_view name) const;

    // A public member called by page script (a method, or a property get or put with `flags`):
    // error 429 "ActiveX component can't create object" when the control is not safe for
    // scripting, 91 when it was not created; the member's own errors as it raises them.
    win::Variant Call(std::string_view control, std::string_view member,
                      std::vector<win::Variant> args = {}, win::WORD flags = win::DISPATCH_METHOD);
    // A user's action: "click" on "ClassTree R1Key1" of the control "KALStdCtl1" ...
    std::string Act(std::string_view control, std::string_view verb, std::string_view argument);
    std::string Render() const;

  private:
    Surface page_;
};

}  // namespace plat::ui
