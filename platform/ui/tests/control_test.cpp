/*
 * Exercises ControlHost with three built-in COM classes registered in the scratch registry. Reach
 * answers one late-bound method, View designs a surface that hosts Reach and implements
 * IObjectSafety, and Broken fails in Initialize. The global gLifecycle records Initialize and
 * Terminate calls so tests can check their order. Each test creates controls by ProgID or CLSID
 * text and checks Render output, the scripting rules and the result of failed starts.
 */
#include "platform/ui/control.h"

#include <gtest/gtest.h>

#include "platform/com/com.h"
#include "platform/com/objectsafety.h"
#include "platform/testing/scratch.h"
#include "platform/ui/desktop.h"
#include "platform/ui/host.h"

namespace {

using plat::DispCall;
using win::Variant;

constexpr win::CLSID kReachClsid = plat::ConstGuid("{0E1F2A3B-0001-4C5D-8E9F-A0B1C2D3E4F5}");
constexpr win::CLSID kViewClsid = plat::ConstGuid("{0E1F2A3B-0002-4C5D-8E9F-A0B1C2D3E4F5}");
constexpr win::CLSID kBrokenClsid = plat::ConstGuid("{0E1F2A3B-0003-4C5D-8E9F-A0B1C2D3E4F5}");

// Cleared in SetUp; entries follow the order in which controls start and stop.
std::vector<std::string> gLifecycle;

// An invisible access control: one member, called by identifier with a status by reference.
class Reach : public plat::ui::ControlObject<Reach> {
  public:
    Reach() : ControlObject("Reach", 0, 0, true) {}
    static const plat::DispatchMap<Reach>& DispMap() {
        // Dispatch id 9 is a method taking a string and a long by reference; View's Initialize
        // invokes it by this id.
        static const plat::DispatchMap<Reach> map{
            {9,
             "GetRegSZValue",
             win::DISPATCH_METHOD,
             {win::VT_BSTR, win::VT_BYREF | win::VT_I4},
             &Reach::GetRegSZValue},
        };
        return map;
    }
    void GetRegSZValue(DispCall& call) {
        // Writes 1 through the reference argument, so the caller's status variant changes, and
        // returns the string prefixed with "PC01:".
        call[1] = win::LONG{1};
        call.Return(Variant("PC01:" + call[0].AsString()));
    }

  protected:
    void Initialize() override { gLifecycle.push_back("Reach initialize"); }
    void Terminate() override { gLifecycle.push_back("Reach terminate"); }
};

// A view: a label, a button and a hosted access control, safe for scripting.
class View : public plat::ui::ControlObject<View, win::IObjectSafety> {
  public:
    View() : ControlObject("View", 6000, 3000) {}
    static const plat::DispatchMap<View>& DispMap() {
        static const plat::DispatchMap<View> map{
            {1, "ShowText", win::DISPATCH_METHOD, {win::VT_BSTR}, &View::ShowText},
        };
        return map;
    }
    void ShowText(DispCall& call) { label_->SetCaption(call[0].AsString()); }

    win::HRESULT GetInterfaceSafetyOptions(const win::IID*, win::DWORD* supported,
                                           win::DWORD* enabled) override {
        *supported = *enabled = 1;
        return win::S_OK;
    }
    win::HRESULT SetInterfaceSafetyOptions(const win::IID* iid, win::DWORD mask,
                                           win::DWORD options) override {
        // Accepts only IDispatch, and only when the bits set in both mask and options are exactly
        // 1; any other request fails, and SafeForScripting then refuses the call.
        return iid && *iid == win::IID_IDispatch && (mask & options) == 1 ? win::S_OK : win::E_FAIL;
    }

  protected:
    void Design(plat::ui::Surface& surface) override {
        // Rgb(184, 209, 245) renders as &H00F5D1B8&, with the bytes in blue, green, red order.
        surface.SetBackColor(plat::ui::Rgb(184, 209, 245));
        label_ = &surface.Add<plat::ui::Label>("lblName", {0, 0, 3000, 300});
        auto& go = surface.Add<plat::ui::Button>("cmdGo", {0, 400, 1000, 300});
        go.SetCaption("Go");
        go.OnClick([this] { label_->SetCaption("clicked"); });
        // The nested Reach control is created while designing, so it has started before View's
        // Initialize uses its object.
        reach_ = &surface.Add<plat::ui::HostedControl>("Reach1", plat::ui::Rect{},
                                                       win::GuidText(kReachClsid));
    }
    void Initialize() override {
        gLifecycle.push_back("View initialize");
        Variant status = win::LONG{0};
        // Late-bound call by dispatch id 9 with the status passed by reference; the label then
        // reads "PC01:key 1".
        Variant name = win::vb::Invoke(reach_->Object(), 9, win::DISPATCH_METHOD,
                                       {Variant("key"), Variant::Ref(status)});
        label_->SetCaption(name.AsString() + " " + std::to_string(status.AsI4()));
    }
    void Terminate() override { gLifecycle.push_back("View terminate"); }

  private:
    plat::ui::Label* label_ = nullptr;
    plat::ui::HostedControl* reach_ = nullptr;
};

class Broken : public plat::ui::ControlObject<Broken> {
  public:
    Broken() : ControlObject("Broken", 100, 100) {}
    static const plat::DispatchMap<Broken>& DispMap() {
        static const plat::DispatchMap<Broken> map{};
        return map;
    }

  protected:
    void Design(plat::ui::Surface& surface) override { surface.Add<plat::ui::Label>("lbl", {}); }
    // The test expects this raise to surface as the Result HresultFromError(5), with no Terminate
    // recorded.
    void Initialize() override { win::vb::Raise(win::vb::vbErrInvalidProcedureCall); }
    void Terminate() override { gLifecycle.push_back("Broken terminate"); }
};

template <class T>
win::IUnknown* Make() {
    // Converts through IDispatch, so the IUnknown pointer is the one reached via IDispatch,
    // whatever other interfaces T adds.
    return static_cast<win::IUnknown*>(static_cast<win::IDispatch*>(new T));
}

class ControlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        machine_ = net_.AddMachine("PC01");
        net_.UseMachine("PC01");
        // Maps the ProgID Test.View.1 to View's CLSID, so Create can take the ProgID.
        net_.ImportRegistry(machine_,
                            "[HKEY_LOCAL_MACHINE\\Software\\Classes\\Test.View.1\\CLSID]\n"
                            "@=\"" +
                                win::GuidText(kViewClsid) + "\"\n");
        // Registers the factory Make<T> for each CLSID, which creation by CLSID or ProgID then
        // uses.
        plat::com::RegisterBuiltinClass(kReachClsid, &Make<Reach>);
        plat::com::RegisterBuiltinClass(kViewClsid, &Make<View>);
        plat::com::RegisterBuiltinClass(kBrokenClsid, &Make<Broken>);
        gLifecycle.clear();
    }

    plat::testing::ScratchNetwork net_;
    plat::MachinePtr machine_;
    // Initialises COM on the test thread for the fixture's lifetime, as the host requires.
    plat::com::Apartment apartment_;
};

TEST_F(ControlTest, HostRunsTheLifecycleOfAControlAndItsConstituents) {
    {
        plat::ui::ControlHost host;
        auto& view = host.Create("View1", "Test.View.1", {0, 0, 6000, 3000});
        ASSERT_EQ(view.Result(), win::S_OK);
        EXPECT_EQ(gLifecycle, (std::vector<std::string>{"Reach initialize", "View initialize"}));
        EXPECT_EQ(host.Render(),
                  "Page page\n"
                  "  Control View1 0,0 6000x3000: Test.View.1\n"
                  "    Label lblName 0,0 3000x300: \"PC01:key 1\"\n"
                  "    Button cmdGo 0,400 1000x300: [Go]\n"
                  "    Control Reach1 0,0 0x0 invisible: " +
                      win::GuidText(kReachClsid) + "\n");
        // The inner surface renders on its own, with the designed size and back colour.
        EXPECT_EQ(view.InnerSurface()->Render().substr(0, 40),
                  "Control View 6000x3000 back &H00F5D1B8&\n");
    }
    EXPECT_EQ(gLifecycle, (std::vector<std::string>{"Reach initialize", "View initialize",
                                                    "View terminate", "Reach terminate"}));
}

TEST_F(ControlTest, ScriptCallsOnlyWhatDeclaresItselfSafe) {
    plat::ui::ControlHost host;
    host.Create("View1", win::GuidText(kViewClsid));
    host.Create("Reach1", win::GuidText(kReachClsid));
    // The lowercase member name still reaches ShowText.
    host.Call("View1", "showtext", {Variant("from the page")});
    EXPECT_NE(host.Render().find("\"from the page\""), std::string::npos);

    try {
        host.Call("Reach1", "GetRegSZValue", {Variant("k"), Variant(win::LONG{0})});
        FAIL() << "an unsafe control was scripted";
    } catch (const win::vb::Error& e) {
        // Reach has no IObjectSafety and no category key yet, so the call fails with 429.
        EXPECT_EQ(e.Number(), 429);
    }
    // Registered in the safe-for-scripting category, it may be scripted.
    net_.ImportRegistry(machine_, "[HKEY_LOCAL_MACHINE\\Software\\Classes\\CLSID\\" +
                                      win::GuidText(kReachClsid) +
                                      "\\Implemented Categories\\"
                                      "{7DD95801-9882-11CF-9FA9-00AA006C42C4}]\n");
    Variant status = win::LONG{0};
    // The registry fallback now admits Reach, and the by-reference status comes back set to 1.
    EXPECT_EQ(host.Call("Reach1", "GetRegSZValue", {Variant("k"), Variant::Ref(status)}).AsString(),
              "PC01:k");
    EXPECT_EQ(status.AsI4(), 1);
    EXPECT_THROW(host.Call("View1", "NoSuchMember"), win::vb::Error);
}

TEST_F(ControlTest, UserActionsReachTheControlsOfAHostedControl) {
    plat::ui::ControlHost host;
    host.Create("View1", "Test.View.1");
    // An empty string means the click was delivered; the other results are the messages returned
    // for an invisible or unknown control.
    EXPECT_EQ(host.Act("View1", "click", "cmdGo"), "");
    EXPECT_NE(host.Render().find("\"clicked\""), std::string::npos);
    EXPECT_EQ(host.Act("View1", "click", "Reach1 x"), "Reach1 does not show");
    EXPECT_EQ(host.Act("View1", "click", "cmdNone"), "there is no control cmdNone");
    EXPECT_EQ(host.Act("Nothing", "click", "cmdGo"), "there is no control Nothing");
}

TEST_F(ControlTest, AControlThatCannotStartStaysOnThePageUncreated) {
    plat::ui::ControlHost host;
    struct Case {
        const char* name;
        std::string what;
        win::HRESULT result;
    } cases[] = {
        {"Broken1", win::GuidText(kBrokenClsid), win::vb::HresultFromError(5)},
        {"Missing1", "Test.Missing.1", win::CO_E_CLASSSTRING},
        {"Unregistered1", "{0E1F2A3B-00FF-4C5D-8E9F-A0B1C2D3E4F5}", win::REGDB_E_CLASSNOTREG},
    };
    for (const auto& c : cases) {
        auto& hosted = host.Create(c.name, c.what);
        EXPECT_EQ(hosted.Result(), c.result) << c.name;
        EXPECT_FALSE(hosted.Object());
        EXPECT_EQ(hosted.InnerSurface(), nullptr);
        EXPECT_NE(
            host.Render().find(c.what + " not created (" + win::HresultMessage(c.result) + ")"),
            std::string::npos);
        try {
            host.Call(c.name, "Anything");
            FAIL() << c.name;
        } catch (const win::vb::Error& e) {
            // Call checks for a created object before safety, so each failed control gives 91.
            EXPECT_EQ(e.Number(), 91);
        }
    }
    EXPECT_TRUE(gLifecycle.empty());  // no Terminate for a start that failed
}

}  // namespace
