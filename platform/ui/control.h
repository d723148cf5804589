// The control framework: a control is a COM object with a dispatch interface (its public
// members, from a dispatch map), a surface of child controls, and a lifecycle that its host
// runs: Start builds the surface from the design and runs Initialize; Stop runs Terminate and
// removes the surface's controls. A control that answers the browser's safety questions lists
// win::IObjectSafety among its interfaces and implements them; its module state is a
// ModuleState (module_state.h) of its deliverable.
//
//     class KALStdCtl : public plat::ui::ControlObject<KALStdCtl, win::IObjectSafety> {
//     public:
//         KALStdCtl() : ControlObject("KALStdCtl", 11505, 6720) {}
//         static const plat::DispatchMap<KALStdCtl>& DispMap();
//     protected:
//         void Design(plat::ui::Surface& surface) override;  // adds the child controls
//         void Initialize() override;                          // UserControl_Initialize
//     };
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/dispatch.h"
#include "platform/com/unknown.h"
#include "platform/ui/controls.h"

namespace plat::ui {

// What a host asks of a control beside its dispatch interface.
struct IControl : win::IUnknown {
    static constexpr win::IID kIid = plat::ConstGuid("{4B1D7E30-5C2A-4E8F-9A61-0D3C7B2E8F14}");

    virtual Surface& ControlSurface() = 0;
    // Invisible at run time: the host shows nothing of it (an access control).
    virtual bool InvisibleAtRunTime() = 0;
    // Builds the surface and runs Initialize. A Visual Basic error that Initialize does not
    // handle fails the start with its HRESULT; the surface is then empty and Terminate is not
    // run. S_FALSE when the control had started already.
    virtual win::HRESULT Start() = 0;
    // Runs Terminate and removes the surface's controls; S_FALSE when it was not started.
    virtual win::HRESULT Stop() = 0;

  protected:
    ~IControl() = default;
};

// The part of every control that does not depend on its class.
class ControlCore {
  public:
    ControlCore(const ControlCore&) = delete;
    ControlCore& operator=(const ControlCore&) = delete;

  protected:
    ControlCore(std::string name, win::LONG width, win::LONG height, bool invisibleAtRunTime);
    virtual ~ControlCore();

    // The design: adds the child controls to the surface.
    virtual void Design(Surface& surface);
    virtual void Initialize();
    virtual void Terminate();

    Surface& Me() { return *surface_; }
    win::HRESULT RunStart();
    win::HRESULT RunStop();
    bool invisibleAtRunTime_;

  private:
    std::unique_ptr<Surface> surface_;
    bool started_ = false;
};

template <class Derived, class... Interfaces>
class ControlObject : public plat::Dispatchable<Derived, IControl, Interfaces...>,
                      protected ControlCore {
  public:
    Surface& ControlSurface() override { return Me(); }
    bool InvisibleAtRunTime() override { return invisibleAtRunTime_; }
    win::HRESULT Start() override { return RunStart(); }
    win::HRESULT Stop() override { return RunStop(); }

  protected:
    ControlObject(std::string name, win::LONG width, win::LONG height,
                  bool invisibleAtRunTime = false)
        : ControlCore(std::move(name), width, height, invisibleAtRunTime) {}
};

// A COM control placed on a surface (a constituent control of another control, a control on a
// form or on a page), created by class identifier ("{...}") or ProgID and started when it is
// placed; stopped and released with the surface.
class HostedControl : public Control {
  public:
    HostedControl(std::string name, Rect bounds, std::string classOrProgId);
    ~HostedControl() override;

    std::string_view Kind() const override { return "Control"; }
    bool ShowsAtRunTime() const override;
    // S_OK when created and started, else why not (REGDB_E_CLASSNOTREG, CO_E_CLASSSTRING, the
    // start's HRESULT ...).
    win::HRESULT Result() const { return result_; }
    const win::CLSID& Clsid() const { return clsid_; }
    // The control's dispatch interface; null when it was not created.
    const win::ComPtr<win::IDispatch>& Object() const { return object_; }
    // The control's surface; null for an object that has none or was not created.
    Surface* InnerSurface() const;

    // A late-bound call as a host's code makes it (errors raised as win::vb::Error; error 91
    // when the control was not created).
    win::Variant Call(std::string_view member, win::WORD flags = win::DISPATCH_METHOD,
                      std::vector<win::Variant> args = {});
    // "VERB CONTROL ARGUMENT": the verb acts on a control of the hosted control's surface.
    std::string Act(std::string_view verb, std::string_view argument) override;
    void Render(std::vector<std::string>& lines, int indent) const override;

  private:
    std::string classOrProgId_;
    win::CLSID clsid_{};
    win::HRESULT result_ = win::E_FAIL;
    win::ComPtr<win::IDispatch> object_;
    win::ComPtr<IControl> control_;
    bool started_ = false;
};

}  // namespace plat::ui
