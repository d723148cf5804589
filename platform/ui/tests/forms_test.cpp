/*
 * Tests that drive forms through the desktop. A scripted or terminal desktop supplies user
 * actions, and the form events it records are checked. Show(vbModal) loads the form, which runs
 * Design and then OnLoad. It then consumes "form" actions until the form unloads; other answers
 * stay queued for whoever asks next. Refused actions end in a close, and Unload inside OnLoad
 * takes effect only after the load. Rendering, outer size, screen size and the message loop are
 * also covered.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "platform/testing/scratch.h"
#include "platform/ui/controls.h"
#include "platform/ui/desktop.h"
#include "platform/ui/msgbox.h"

namespace {

using plat::ui::Button;
using plat::ui::CheckBox;
using plat::ui::Form;
using plat::ui::Frame;
using plat::ui::Label;
using plat::ui::TextBox;

// A small options dialog: a frame with a box, a box on the dialog, OK and Cancel.
class OptionsDialog : public Form {
  public:
    // A fixed dialog border with a caption gives the outer size a frame and a title bar, as the
    // OuterSize cases show.
    OptionsDialog() : Form("Options", 4000, 2000) {
        SetCaption("Options");
        SetBorderStyle(kFixedDialog);
        SetControlBox(false);
    }
    // The tests read these fields after Show returns. saved stays -1 unless OK was clicked.
    int designs = 0;
    int saved = -1;
    std::string note;
    bool unloadInLoad = false;
    std::string focus;
    bool okIsDefault = false;

  protected:
    // Design runs on every load, and designs counts the runs. The check box goes into the frame
    // through AddOn, so disabling the frame makes checking it fail.
    void Design() override {
        ++designs;
        auto& frame = Add<Frame>("fraMain", {120, 50, 3000, 1200});
        frame.SetCaption("Main");
        AddOn<CheckBox>(frame, "chkFast", {120, 300, 1500, 400}).SetCaption("Fast");
        Add<TextBox>("txtNote", {120, 1300, 3000, 375}).SetText("n/a");
        auto& ok = Add<Button>("cmdOK", {600, 1500, 1200, 375});
        ok.SetCaption("OK");
        // The handler reads the controls before calling Unload. After an unload the form holds no
        // controls.
        ok.OnClick([this] {
            saved = FindAs<CheckBox>("chkFast")->Value();
            note = FindAs<TextBox>("txtNote")->Text();
            Unload();
        });
        Add<Button>("cmdCancel", {2000, 1500, 1200, 375}).SetCaption("Cancel");
        // Cancel unloads without touching saved, which therefore stays -1.
        FindAs<Button>("cmdCancel")->OnClick([this] { Unload(); });
    }
    // OnLoad runs after Design, so the controls exist. The box is checked here, so a scripted
    // click turns it off. Even after Unload, the rest of OnLoad still runs against the controls.
    void OnLoad() override {
        if (unloadInLoad) Unload();
        FindAs<CheckBox>("chkFast")->SetValue(CheckBox::kChecked);
        SetFocusTo(focus);
        FindAs<Button>("cmdOK")->SetDefault(okIsDefault);
    }
};

class FormsTest : public ::testing::Test {
  protected:
    // Each test gets its own machine and scripted desktop. TearDown clears the desktop so the next
    // test starts without it.
    void SetUp() override {
        net_.AddMachine("PC01");
        net_.UseMachine("PC01");
        desktop_ = plat::ui::UseScriptedDesktop();
    }
    void TearDown() override { plat::ui::SetDesktop(nullptr); }
    // Returns just the texts of the "form" events, in the order they occurred.
    std::vector<std::string> FormEvents() const {
        std::vector<std::string> texts;
        for (const auto& e : desktop_->Events("form")) texts.push_back(e.text);
        return texts;
    }

    plat::testing::ScratchNetwork net_;
    std::shared_ptr<plat::ui::ScriptedDesktop> desktop_;
};

TEST_F(FormsTest, ModalShowRunsTheScriptedActionsUntilTheFormUnloads) {
    OptionsDialog dialog;
    desktop_->Push("form click chkFast");
    // The C++ literal holds a backslash and an n, not a line break. A single-line box keeps it as
    // typed.
    desktop_->Push("form type txtNote first\\nsecond");
    desktop_->Push("form click cmdOK");
    desktop_->Push("msgbox OK");  // not the form's: stays for whoever asks next
    dialog.Show(plat::ui::vbModal);

    EXPECT_FALSE(dialog.Loaded());
    EXPECT_EQ(dialog.saved, CheckBox::kUnchecked);  // checked by the load, clicked off
    EXPECT_EQ(dialog.note, "first\\nsecond");       // a single-line box takes it as typed
    EXPECT_EQ(desktop_->Pending(), 1u);
    // The first event is "shown", followed by one event per action. No close event follows, since
    // OK unloaded the form itself.
    EXPECT_EQ(FormEvents(), (std::vector<std::string>{"Options | shown", "Options | click chkFast",
                                                      "Options | type txtNote first\\nsecond",
                                                      "Options | click cmdOK"}));
    // The next opening builds the controls anew from the design.
    EXPECT_EQ(win::MsgBox("x"), win::vbOK);
    // Opening again runs Design a second time, and Cancel ends it.
    desktop_->Push("form click cmdCancel");
    dialog.Show(plat::ui::vbModal);
    EXPECT_EQ(dialog.designs, 2);
}

// Enter alone at the terminal presses the button with the focus, else the default button.
TEST_F(FormsTest, EnterAtTheTerminalPressesTheFocusedOrTheDefaultButton) {
    struct Case {
        const char* focus;
        bool okIsDefault;
        int saved;
        const char* offered;
    } cases[] = {
        {"cmdCancel", true, -1, "[click cmdCancel]: "},  // the focus wins over the default
        {"chkFast", true, CheckBox::kChecked, "[click cmdOK]: "},
        {"chkFast", false, -1, "close): "},  // nothing to press: asked again, then closed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.focus);
        // A single empty line, after which the input has ended. In the last case, nothing can be
        // pressed, so the question is asked again and the form closes.
        std::istringstream typed("\n");
        std::ostringstream shown;
        plat::ui::SetDesktop(std::make_shared<plat::ui::TerminalDesktop>(typed, shown, true));
        OptionsDialog dialog;
        dialog.focus = c.focus;
        dialog.okIsDefault = c.okIsDefault;
        dialog.Show(plat::ui::vbModal);
        EXPECT_FALSE(dialog.Loaded());
        EXPECT_EQ(dialog.saved, c.saved);
        EXPECT_NE(shown.str().find(c.offered), std::string::npos) << shown.str();
    }
}

TEST_F(FormsTest, ActionsAUserCannotDoAreRefusedAndTheUserFinallyCloses) {
    struct Case {
        const char* action;
        const char* reason;
    } cases[] = {
        {"form click cmdMissing", "there is no control cmdMissing"},
        {"form click cmdCancel", "cmdCancel is hidden"},
        {"form check chkFast 1", "fraMain is disabled"},
        {"form type txtNote x", "the text box is locked"},
        {"form check txtNote 1", "TextBox does not know \"check\""},
        {"form check cmdOK 5", "Button does not know \"check\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        OptionsDialog dialog;
        // The form is loaded first so its controls exist to be changed. The refusal reasons show
        // that Show keeps these changes.
        dialog.Load();
        dialog.FindAs<Button>("cmdCancel")->SetVisible(false);
        dialog.FindAs<Frame>("fraMain")->SetEnabled(false);
        dialog.FindAs<TextBox>("txtNote")->SetLocked(true);
        auto before = desktop_->Events("form").size();
        desktop_->Push(c.action);
        dialog.Show(plat::ui::vbModal);
        EXPECT_FALSE(dialog.Loaded());
        EXPECT_EQ(dialog.saved, -1);
        auto events = FormEvents();
        // Each action yields four new events; the third is the refusal and the fourth the close.
        ASSERT_EQ(events.size(), before + 4);
        // c.action + 5 skips the five characters of "form ", so the refusal names "click
        // cmdMissing".
        EXPECT_EQ(events[before + 2], std::string("refused ") + (c.action + 5) + ": " + c.reason);
        EXPECT_EQ(events[before + 3], "Options | close");
    }
}

TEST_F(FormsTest, UnloadDuringLoadEndsTheFormAfterTheLoad) {
    OptionsDialog dialog;
    dialog.unloadInLoad = true;
    dialog.Show(plat::ui::vbModal);  // the load still runs to its end
    // Nothing remains: no controls, no desktop event (not even "shown"), and no entry among the
    // loaded forms.
    EXPECT_FALSE(dialog.Loaded());
    EXPECT_TRUE(dialog.Controls().empty());
    EXPECT_TRUE(desktop_->Events().empty());
    EXPECT_TRUE(plat::ui::LoadedForms().empty());
}

TEST_F(FormsTest, MessageLoopServesVisibleFormsUntilTheyAreGone) {
    OptionsDialog dialog;
    dialog.Load();
    // The loop returns at once when no form is visible.
    plat::ui::RunMessageLoop();  // loaded but hidden: nothing to serve
    EXPECT_TRUE(dialog.Loaded());
    // Made visible without Show, the form is still served by the loop. The click on OK unloads it,
    // and saved shows the check set by OnLoad.
    dialog.SetVisible(true);
    desktop_->Push("form click cmdOK");
    plat::ui::RunMessageLoop();
    EXPECT_FALSE(dialog.Loaded());
    EXPECT_EQ(dialog.saved, CheckBox::kChecked);
}

// Per axis, the fixed dialog and tool window borders add 90 twips, and sizable adds 120. The title
// bar adds 285, or 240 for a tool window. An empty caption without a control box adds no title bar
// at all.
TEST_F(FormsTest, OuterSizeAddsBorderAndTitleBar) {
    struct Case {
        int border;
        const char* caption;
        bool controlBox;
        win::LONG width, height;
    } cases[] = {
        {Form::kFixedDialog, "KALDump", false, 4305 + 90, 1710 + 90 + 285},
        {Form::kSizable, "X", true, 4305 + 120, 1710 + 120 + 285},
        {Form::kNone, "X", true, 4305, 1710},
        {Form::kFixedDialog, "", false, 4305 + 90, 1710 + 90},  // no title bar at all
        {Form::kFixedToolWindow, "T", true, 4305 + 90, 1710 + 90 + 240},
    };
    for (const auto& c : cases) {
        Form form("F", 4305, 1710);
        form.SetBorderStyle(c.border);
        form.SetCaption(c.caption);
        form.SetControlBox(c.controlBox);
        EXPECT_EQ(form.OuterWidth(), c.width) << c.border << c.caption;
        EXPECT_EQ(form.OuterHeight(), c.height) << c.border << c.caption;
    }
}

TEST_F(FormsTest, ScreenSizeComesFromTheMachine) {
    // The default screen is 1024 x 768 pixels at 15 twips per pixel. The machine's settings are in
    // pixels: 800 x 15 = 12000 and 600 x 15 = 9000.
    EXPECT_EQ(plat::ui::Screen().width, 1024 * 15);
    EXPECT_EQ(plat::ui::Screen().height, 768 * 15);
    plat::LocalMachine()->SetSetting("screen", "width", "800");
    plat::LocalMachine()->SetSetting("screen", "height", "600");
    EXPECT_EQ(plat::ui::Screen().width, 12000);
    EXPECT_EQ(plat::ui::Screen().height, 9000);
}

TEST_F(FormsTest, RenderShowsEveryControlNestedInItsFrame) {
    OptionsDialog dialog;
    dialog.Load();
    dialog.FindAs<TextBox>("txtNote")->SetMultiLine(true);
    dialog.FindAs<TextBox>("txtNote")->SetText("a\r\nb");
    dialog.FindAs<Button>("cmdCancel")->SetVisible(false);
    dialog.MoveTo(2760, 3750);
    dialog.SetFocusTo("chkFast");
    dialog.FindAs<Button>("cmdOK")->SetDefault(true);
    dialog.Add<Label>("lblInfo", {0, 0, 500, 200}).SetCaption("Say \"C:\\\"");
    // The check box is indented under its frame, and it shows [x] because OnLoad checked it.
    // Quotes and backslashes in captions are escaped.
    EXPECT_EQ(dialog.Render(),
              "Form Options \"Options\" at 2760,3750 client 4000x2000 hidden focus chkFast\n"
              "  Frame fraMain 120,50 3000x1200: \"Main\"\n"
              "    CheckBox chkFast 120,300 1500x400: [x] Fast\n"
              "  TextBox txtNote 120,1300 3000x375: multi-line \"a\\r\\nb\"\n"
              "  Button cmdOK 600,1500 1200x375: [OK] default\n"
              "  Button cmdCancel 2000,1500 1200x375 hidden: [Cancel]\n"
              "  Label lblInfo 0,0 500x200: \"Say \\\"C:\\\\\\\"\"\n");
    // Control names clash regardless of case, so "LBLINFO" is refused next to lblInfo.
    EXPECT_THROW(dialog.Add<Label>("LBLINFO", {}), std::invalid_argument);
}

}  // namespace
