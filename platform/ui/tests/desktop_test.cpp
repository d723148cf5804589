#include "platform/ui/desktop.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/testing/scratch.h"
#include "platform/ui/msgbox.h"

namespace {

using plat::ui::DesktopEvent;

class DesktopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        net_.AddMachine("PC01");
        machine_ = net_.UseMachine("PC01");
        desktop_ = plat::ui::UseScriptedDesktop();
    }
    void TearDown() override { plat::ui::SetDesktop(nullptr); }

    plat::testing::ScratchNetwork net_;
    plat::MachinePtr machine_;
    std::shared_ptr<plat::ui::ScriptedDesktop> desktop_;
};

TEST(MessageBoxStyle, DefaultAnswerFollowsTheDefaultButtonBits) {
    struct Case {
        win::UINT style;
        int answer;
    } cases[] = {
        {win::vbOKOnly, win::IDOK},
        {win::vbOKOnly | win::vbCritical, win::IDOK},
        {win::vbYesNo, win::IDYES},
        {260, win::IDNO},  // Yes/No with No as the default button
        {win::vbYesNoCancel | win::vbDefaultButton3, win::IDCANCEL},
        {win::vbAbortRetryIgnore | win::vbDefaultButton2 | win::vbExclamation, win::IDRETRY},
        {win::vbYesNo | win::vbDefaultButton3, win::IDYES},  // no third button: the first
        {win::vbOKOnly | win::vbDefaultButton2, win::IDOK},
        {0x6, 0},  // an unknown button set has no answer
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plat::ui::DefaultAnswer(c.style), c.answer) << "style " << c.style;
    }
}

TEST_F(DesktopTest, UnscriptedBoxesTakeTheirDefaultAndAreRecordedInOrder) {
    EXPECT_EQ(win::MsgBox("Registered.", win::vbOKOnly, "Owner Strings"), win::vbOK);
    EXPECT_EQ(win::MsgBox("Write it?", 260, "Owner Strings"), win::vbNo);
    std::vector<DesktopEvent> expected{
        {"msgbox", "Owner Strings | Registered. | 0 | OK"},
        {"msgbox", "Owner Strings | Write it? | 260 | No"},
    };
    EXPECT_EQ(desktop_->Events(), expected);
    // The machine's journal holds the same, for a person or another process to read.
    EXPECT_EQ(machine_->Journal("msgbox"),
              (std::vector<std::string>{expected[0].text, expected[1].text}));
}

TEST_F(DesktopTest, ScriptedAnswersAreTakenInOrderAndAMisfitStaysQueued) {
    desktop_->Push("msgbox Yes");
    desktop_->Push("msgbox Retry");
    desktop_->Push("msgbox OK");
    EXPECT_EQ(win::MsgBox("Write it?", 260, "T"), win::vbYes);
    // A box with one button asks nothing: it passes by the answer that is not its own.
    EXPECT_EQ(win::MessageBoxA(0, "Done.", "T", win::MB_OK), win::IDOK);
    // "Retry" is no button of a Yes/No box: the default is taken and the answer waits.
    EXPECT_EQ(win::MsgBox("Write it?", win::vbYesNo | win::vbDefaultButton2, "T"), win::vbNo);
    EXPECT_EQ(desktop_->Pending(), 2u);
    EXPECT_EQ(win::MsgBox("Again?", win::vbRetryCancel, "T"), win::vbRetry);
    EXPECT_EQ(win::MsgBox("Done.", win::vbOKOnly, "T"), win::vbOK);
    EXPECT_EQ(desktop_->Pending(), 0u);
    auto script = desktop_->Events("script");
    ASSERT_EQ(script.size(), 1u);
    EXPECT_EQ(script[0].text, "the answer \"msgbox Retry\" does not fit a message box");
}

TEST_F(DesktopTest, TextsAreAnsiAndRecordedAsUtf8WithLineBreaks) {
    win::MsgBox(
        "Gr\xFC\xDF"
        "e\r\nzweite Zeile",
        win::vbOKOnly, "Caf\xE9");
    EXPECT_EQ(desktop_->Events().at(0).text, "Café | Grüße\nzweite Zeile | 0 | OK");
    // The journal keeps the line break within one event.
    EXPECT_EQ(machine_->Journal("msgbox").at(0), "Café | Grüße\nzweite Zeile | 0 | OK");
}

TEST_F(DesktopTest, BadScriptLinesAreRefused) {
    for (const char* line : {"msgbox Maybe", "cancel now", "form", "hello", "form check"}) {
        EXPECT_THROW(desktop_->Push(line), std::invalid_argument) << line;
    }
    EXPECT_FALSE(plat::ui::ParseAnswerLine("  # a comment"));
    EXPECT_FALSE(plat::ui::ParseAnswerLine("   "));
}

// A script file serves answers to whichever process asks first; each is taken once.
TEST_F(DesktopTest, ScriptFileIsSharedAndConsumed) {
    auto file = net_.Root() / "answers.txt";
    std::ofstream(file) << "# the export\nmsgbox No\n\nmsgbox Yes\nmsgbox Cancel\n";
    ::setenv("KAL_DESKTOP_SCRIPT", file.c_str(), 1);
    plat::ui::ScriptedDesktop first;
    plat::ui::ScriptedDesktop second;
    ::unsetenv("KAL_DESKTOP_SCRIPT");
    second.Push("msgbox OK");  // its own queue comes after the file

    plat::ui::SetDesktop(std::shared_ptr<plat::ui::Desktop>(&first, [](auto*) {}));
    EXPECT_EQ(win::MsgBox("?", win::vbYesNo, "T"), win::vbNo);
    plat::ui::SetDesktop(std::shared_ptr<plat::ui::Desktop>(&second, [](auto*) {}));
    EXPECT_EQ(win::MsgBox("?", win::vbYesNo, "T"), win::vbYes);
    // "Cancel" does not fit an OK box: it stays in the file, and the own queue waits behind it.
    EXPECT_EQ(win::MsgBox("?", win::vbOKOnly, "T"), win::vbOK);
    EXPECT_EQ(second.Pending(), 1u);
    EXPECT_EQ(win::MsgBox("?", win::vbOKCancel, "T"), win::vbCancel);
    EXPECT_EQ(win::MsgBox("?", win::vbOKOnly, "T"), win::vbOK);
    EXPECT_EQ(second.Pending(), 0u);

    std::stringstream left;
    left << std::ifstream(file).rdbuf();
    EXPECT_EQ(left.str(), "");
}

}  // namespace

namespace {

// The terminal desktop as a person uses it, and without a person.
TEST_F(DesktopTest, TerminalAsksThePersonAndOtherwiseTakesTheDefaults) {
    std::istringstream typed("maybe\nno\n\nZ:\\out.txt\n-\n");
    std::ostringstream shown;
    auto person = std::make_shared<plat::ui::TerminalDesktop>(typed, shown, true);
    plat::ui::SetDesktop(person);
    EXPECT_EQ(win::MsgBox("Write it?", win::vbYesNo, "T"), win::vbNo);  // after a wrong word
    EXPECT_EQ(win::MsgBox("Write it?", 260, "T"), win::vbNo);           // Enter: the default
    plat::ui::SaveFileRequest save{"", "Text|*.txt", "C:\\a.txt", 0, false};
    EXPECT_EQ(person->SaveFile(save), std::optional<std::string>("Z:\\out.txt"));
    EXPECT_EQ(person->SaveFile(save), std::nullopt);
    EXPECT_NE(shown.str().find("| Write it?\n| [Yes] [No*]\n"), std::string::npos);
    EXPECT_NE(shown.str().find("one of the buttons"), std::string::npos);
    // The input has ended: from now on the defaults.
    EXPECT_EQ(person->SaveFile(save), std::optional<std::string>("C:\\a.txt"));
    EXPECT_EQ(win::MsgBox("Go on?", win::vbOKCancel | win::vbDefaultButton2, "T"), win::vbCancel);

    std::istringstream none("Yes\n");
    std::ostringstream log;
    plat::ui::SetDesktop(std::make_shared<plat::ui::TerminalDesktop>(none, log, false));
    EXPECT_EQ(win::MsgBox("Write it?", 260, "T"), win::vbNo);
    EXPECT_NE(log.str().find("+-> No (no terminal)"), std::string::npos);
    EXPECT_EQ(machine_->Journal("msgbox").size(), 4u);
    EXPECT_EQ(machine_->Journal("dialog").size(), 3u);
}

}  // namespace
