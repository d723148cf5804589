/*
 * Tests the view-control template. The interface-safety answers and GUID text are checked with no
 * machine. The other tests run on a scratch machine "PC" in a COM apartment, with one
 * TemplateState shared by every template of a test. They cover texts taken from an installed
 * resource component or the built-in English, message boxes that take text and title together, and
 * the connection name read through a hosted access control.
 */
#include <gtest/gtest.h>

#include "platform/automation/vberror.h"
#include "platform/com/com.h"
#include "platform/testing/scratch.h"
#include "platform/testing/servers.h"
#include "platform/ui/desktop.h"
#include "shell/common/access_contract.h"
#include "views/common/view_template.h"

namespace {

using namespace win;
using kal::views::TemplateGetInterfaceSafetyOptions;
using kal::views::TemplateSetInterfaceSafetyOptions;
using kal::views::TemplateState;
using kal::views::ViewControlTemplate;

// An interface outside the template's list, answered with E_NOINTERFACE by both calls.
const IID kUnknown = IID_IUnknown;

TEST(ViewTemplate, SafetyAnswers) {
    struct GetCase {
        const IID* iid;
        DWORD enabledIn;
        HRESULT hr;
        DWORD enabledOut;
    } gets[] = {
        {&IID_IDispatch, 0xDEADBEEF, S_OK, 1},   // assigned, not ORed into garbage
        {&IID_IPersistPropertyBag, 0, S_OK, 2},
        {&IID_IPersistStream, 1, S_OK, 2},
        {&IID_IPersistStorage, 0xFF, S_OK, 2},
        {&kUnknown, 7, E_NOINTERFACE, 7},
        {nullptr, 7, E_NOINTERFACE, 7},
    };
    // On success enabled is overwritten, whatever was in it; on E_NOINTERFACE, a null IID
    // included, it is left as passed. supported is 3 in every case.
    for (const auto& c : gets) {
        DWORD supported = 0, enabled = c.enabledIn;
        EXPECT_EQ(TemplateGetInterfaceSafetyOptions(c.iid, &supported, &enabled), c.hr);
        EXPECT_EQ(supported, 3u);
        EXPECT_EQ(enabled, c.enabledOut);
    }
    struct SetCase {
        const IID* iid;
        DWORD mask, options;
        HRESULT hr;
    } sets[] = {
        {&IID_IDispatch, 3, 1, S_OK},          {&IID_IDispatch, 1, 3, S_OK},
        {&IID_IDispatch, 3, 3, E_FAIL},        {&IID_IDispatch, 2, 2, E_FAIL},
        {&IID_IPersistStream, 2, 2, S_OK},     {&IID_IPersistStream, 1, 1, E_FAIL},
        {&IID_IPersistPropertyBag, 3, 2, S_OK}, {&kUnknown, 1, 1, E_NOINTERFACE},
    };
    // Only the bits inside the mask count: with mask 1, options 3 reduce to 1, which IDispatch
    // accepts, while bit 2 is refused for IDispatch and bit 1 for the persistence interfaces.
    for (const auto& c : sets) EXPECT_EQ(TemplateSetInterfaceSafetyOptions(c.iid, c.mask, c.options), c.hr);
    // What Get reports is what Set accepts.
    for (const IID* iid : {&IID_IDispatch, &IID_IPersistStorage}) {
        DWORD supported = 0, enabled = 0;
        ASSERT_EQ(TemplateGetInterfaceSafetyOptions(iid, &supported, &enabled), S_OK);
        // Each interface's enabled bits, passed back as mask and options, are accepted.
        EXPECT_EQ(TemplateSetInterfaceSafetyOptions(iid, enabled, enabled), S_OK);
    }
    // GuidToString gives an empty string for null and the braced upper-case form otherwise.
    EXPECT_EQ(kal::views::GuidToString(nullptr), "");
    EXPECT_EQ(kal::views::GuidToString(&IID_IDispatch), "{00020400-0000-0000-C000-000000000046}");
}

class TemplateOnMachine : public ::testing::Test {
protected:
    void SetUp() override {
        pc_ = net_.AddMachine("PC");
        net_.UseMachine("PC");
    }
    plat::testing::ScratchNetwork net_;
    plat::MachinePtr pc_;
    plat::com::Apartment apartment_;
    // Shared by every template the test makes; this lets a view whose component fails reuse the
    // resource object an earlier view created.
    TemplateState state_;
};

TEST_F(TemplateOnMachine, TextsComeFromTheComponentOrFallBackToEnglish) {
    ViewControlTemplate view("KALBasics", state_);
    LONG n = 101;
    // ResourceString with no provider yet gives a fixed error text instead of raising.
    EXPECT_EQ(view.ResourceString(n), "Error : No Local Data") << "before any provider";
    // With the component not installed, Text returns the English passed in.
    EXPECT_EQ(view.Text(101, "English"), "English") << "component absent";

    ASSERT_EQ(plat::testing::InstallResources(pc_, "KALBasics", {{101, "Resource text"}, {102, "Title"}}), S_OK);
    EXPECT_EQ(view.Text(101, "English"), "Resource text");
    // Texts reads both numbers and returns them as a pair, in the order passed.
    EXPECT_EQ(view.Texts(101, "a", 102, "b"), (std::pair<std::string, std::string>{"Resource text", "Title"}));
    // A number the component fails on passes its error to the caller.
    EXPECT_THROW(view.Text(999, "English"), vb::Error);
    // A failed creation keeps the object of the last success.
    ViewControlTemplate other("KALPieces", state_);
    // The KALPieces component is absent, so opening fails, yet ResourceString answers from the
    // KALBasics object in the shared state.
    EXPECT_FALSE(other.OpenResourceProvider());
    LONG again = 102;
    EXPECT_EQ(other.ResourceString(again), "Title");
}

TEST_F(TemplateOnMachine, MessageTakesTextAndTitleWithOneDecision) {
    auto desktop = plat::ui::UseScriptedDesktop();
    ViewControlTemplate view("KALBasics", state_);
    // Before the component is installed, both the English text and the English title are shown.
    view.ShowMessage(101, "Text", 103, "Title");
    ASSERT_EQ(plat::testing::InstallResources(pc_, "KALBasics", {{101, "Resource text"}, {103, "Resource title"}}),
              S_OK);
    view.ShowMessage(101, "Text", 103, "Title");
    // A number the component fails on shows no box: its error passes to the caller.
    EXPECT_THROW(view.ShowMessage(101, "Text", 999, "Title"), vb::Error);
    std::vector<std::string> boxes;
    for (const auto& e : desktop->Events("msgbox")) boxes.push_back(e.text);
    // Each box is recorded as title, text, style and the button pressed; the failing call adds
    // none, so only two boxes appear.
    EXPECT_EQ(boxes, (std::vector<std::string>{"Title | Text | 0 | OK", "Resource title | Resource text | 0 | OK"}));
    // Drops the scripted desktop so that it does not carry into later tests.
    plat::ui::SetDesktop(nullptr);
}

TEST_F(TemplateOnMachine, ConnectionNameThroughTheHostedAccessControl) {
    ViewControlTemplate view("KALBasics", state_);
    // With no hosted control there is nothing to ask, so the result is False.
    EXPECT_FALSE(view.ReadConnectionName(nullptr));
    {
        plat::ui::HostedControl missing("KALReach1", {}, "{7AD0D89C-2C9D-4CFC-BD1A-6EA097C8DDC6}");
        // Fails because no server for this class id is installed yet.
        EXPECT_FALSE(view.ReadConnectionName(&missing)) << "not registered on this machine";
    }
    ASSERT_EQ(plat::testing::InstallServer(pc_, "C:\\Program Files\\Kalvorn\\Orvanel\\KALReach.ocx", "libKALReach.so"),
              S_OK);
    // The version key exists but holds no ConnectionName, so the read fails and MachineName stays
    // empty.
    net_.ImportRegistry(pc_, "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kalvorn\\KALVORN Orvanel\\3.10]\n");
    plat::ui::HostedControl reach("KALReach1", {}, "{7AD0D89C-2C9D-4CFC-BD1A-6EA097C8DDC6}");
    EXPECT_FALSE(view.ReadConnectionName(&reach));
    EXPECT_EQ(view.MachineName(), "");
    net_.ImportRegistry(pc_, "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kalvorn\\KALVORN Orvanel\\3.10]\n\"ConnectionName\"=\"NB-01\"\n");
    // Once the value is present the read succeeds and MachineName takes it.
    EXPECT_TRUE(view.ReadConnectionName(&reach));
    EXPECT_EQ(view.MachineName(), "NB-01");
}

}  // namespace
