/*
 * Runs controls' lifecycles and hosts COM controls on surfaces. ControlCore owns a surface whose
 * header begins with "Control". RunStart runs Design and then Initialize through Guarded, which
 * turns Visual Basic errors and allocation failures into HRESULTs; RunStop runs Terminate, and
 * both clear the surface when a start fails or a stop ends. HostedControl creates a COM object
 * from its class text and keeps its dispatch interface. When the object also exposes IControl,
 * HostedControl starts it at once, stops it on destruction, and passes actions and rendering to
 * its surface.
 */
#include "platform/ui/control.h"

#include "platform/automation/vberror.h"
#include "platform/com/com.h"

namespace plat::ui {

namespace {

class ControlSurface final : public Surface {
  public:
    using Surface::Surface;

  protected:
    // Swaps only the first word: "Surface Box 100x200" becomes "Control Box 100x200".
    std::string Header() const override {
        std::string line = Surface::Header();
        return "Control" + line.substr(line.find(' '));
    }
};

// Visual Basic's "with errors resumed" is the control's own affair; an error that leaves an
// event handler reaches the host as the HRESULT it travels as.
template <class Step>
win::HRESULT Guarded(Step&& step) {
    // Any other exception type passes through to the caller.
    try {
        step();
        return win::S_OK;
    } catch (const win::vb::Error& e) {
        return win::vb::HresultFromError(e.Number());
    } catch (const std::bad_alloc&) {
        return win::E_OUTOFMEMORY;
    }
}

}  // namespace

// ---- ControlCore ----

ControlCore::ControlCore(std::string name, win::LONG width, win::LONG height,
                         bool invisibleAtRunTime)
    : invisibleAtRunTime_(invisibleAtRunTime),
      surface_(std::make_unique<ControlSurface>(std::move(name), width, height)) {}

ControlCore::~ControlCore() = default;

void ControlCore::Design(Surface&) {}
void ControlCore::Initialize() {}
void ControlCore::Terminate() {}

win::HRESULT ControlCore::RunStart() {
    // A second start returns S_FALSE and leaves the surface untouched.
    if (started_) return win::S_FALSE;
    win::HRESULT hr = Guarded([&] {
        Design(*surface_);
        Initialize();
    });
    if (win::FAILED(hr)) {
        // A half-built design is removed. started_ stays false, so a later Stop returns S_FALSE
        // and Terminate never runs.
        surface_->Clear();
        return hr;
    }
    started_ = true;
    return win::S_OK;
}

win::HRESULT ControlCore::RunStop() {
    if (!started_) return win::S_FALSE;
    // The control counts as stopped, and its surface is cleared, even when Terminate fails.
    started_ = false;
    win::HRESULT hr = Guarded([&] { Terminate(); });
    surface_->Clear();
    return hr;
}

// ---- HostedControl ----

HostedControl::HostedControl(std::string name, Rect bounds, std::string classOrProgId)
    : Control(std::move(name), bounds), classOrProgId_(std::move(classOrProgId)) {
    // Each failing step leaves its HRESULT in result_ for Result and Render.
    result_ = win::CLSIDFromString(classOrProgId_.c_str(), &clsid_);
    if (win::FAILED(result_)) return;
    win::ComPtr<win::IUnknown> unknown;
    result_ = win::CoCreateInstance(clsid_, nullptr, win::CLSCTX_INPROC_SERVER, win::IID_IUnknown,
                                    unknown.VoidAddress());
    if (win::FAILED(result_)) return;
    // object_ stays null when the object has no dispatch interface.
    unknown.As(object_);
    // Only objects with IControl are started. A plain COM object keeps S_OK with started_ false,
    // so the destructor does not stop it.
    if (win::SUCCEEDED(unknown.As(control_))) {
        result_ = control_->Start();
        if (win::FAILED(result_)) {
            control_ = nullptr;
            object_ = nullptr;
            return;
        }
        started_ = true;
    }
    result_ = win::S_OK;
}

HostedControl::~HostedControl() {
    if (started_) control_->Stop();
}

bool HostedControl::ShowsAtRunTime() const {
    // Objects without IControl count as showing.
    return !(control_ && control_->InvisibleAtRunTime());
}

Surface* HostedControl::InnerSurface() const {
    return control_ ? &control_->ControlSurface() : nullptr;
}

win::Variant HostedControl::Call(std::string_view member, win::WORD flags,
                                 std::vector<win::Variant> args) {
    return win::vb::Invoke(object_, member, flags, std::move(args));
}

std::string HostedControl::Act(std::string_view verb, std::string_view argument) {
    Surface* inner = InnerSurface();
    if (!inner) return Name() + " has no controls";
    // "Button1 hello world" gives child "Button1" and rest "hello world"; with no space the rest
    // is empty.
    auto gap = argument.find(' ');
    std::string_view child = argument.substr(0, gap);
    std::string_view rest =
        gap == std::string_view::npos ? std::string_view{} : argument.substr(gap + 1);
    if (child.empty()) return "which control of " + Name() + "?";
    return inner->Act(child, verb, rest);
}

void HostedControl::Render(std::vector<std::string>& lines, int indent) const {
    Control::Render(lines, indent);
    // Extends the line that Control::Render has just appended.
    std::string& own = lines.back();
    own += ": " + classOrProgId_;
    if (win::FAILED(result_)) own += " not created (" + win::HresultMessage(result_) + ")";
    if (Surface* inner = InnerSurface()) inner->RenderControls(lines, indent + 2);
}

}  // namespace plat::ui
