/*
 * Drives the Save As dialog of CommonDialog against a scripted desktop whose queued answers play
 * the user, and checks both the chosen FileName and the recorded events. Each event is flattened
 * to "kind: text", so a test can compare dialogs and message boxes in the order they were shown.
 */
#include "platform/ui/common_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/automation/vberror.h"
#include "platform/testing/scratch.h"
#include "platform/ui/desktop.h"

namespace {

using plat::ui::CommonDialog;

class SaveDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        machine_ = net_.AddMachine("PC01");
        net_.UseMachine("PC01");
        desktop_ = plat::ui::UseScriptedDesktop();
        // As the exporter prepares it.
        dialog_.SetCancelError(true);
        dialog_.SetFilter("Text Files|*.txt|All Files|*.*|");
        dialog_.SetFileName("localhost.txt");
        dialog_.SetFlags(0x8002);
    }
    // Setting the desktop back to null keeps later tests from answering out of this queue.
    void TearDown() override { plat::ui::SetDesktop(nullptr); }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& e : desktop_->Events()) texts.push_back(e.kind + ": " + e.text);
        return texts;
    }
    // Writes "old" under the machine's folder; a read-only file loses its owner write permission,
    // which the dialog then detects.
    void MakeFile(std::string_view relative, bool readOnly) {
        net_.WriteFile(machine_, relative, "old");
        if (readOnly) {
            std::filesystem::permissions(machine_->Folder() / relative,
                                         std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::remove);
        }
    }

    plat::testing::ScratchNetwork net_;
    plat::MachinePtr machine_;
    std::shared_ptr<plat::ui::ScriptedDesktop> desktop_;
    CommonDialog dialog_{"CommonDialog1", {}};
};

TEST_F(SaveDialogTest, TheOfferedNameLiesInTheCurrentDirectory) {
    desktop_->Push("save");
    dialog_.ShowSave();
    // The offered relative name is resolved against the current directory C:\.
    EXPECT_EQ(dialog_.FileName(), "C:\\localhost.txt");
    EXPECT_EQ(Texts(), (std::vector<std::string>{
                           "dialog: Save As | C:\\localhost.txt | Text Files|*.txt|All "
                           "Files|*.*| | C:\\localhost.txt"}));
}

TEST_F(SaveDialogTest, ATypedNameIsTakenAsTypedInTheDialogsFolder) {
    dialog_.SetInitDir("C:\\Exports");
    desktop_->Push("save pc01");
    dialog_.ShowSave();
    EXPECT_EQ(dialog_.FileName(), "C:\\Exports\\pc01");  // no default extension is added
    desktop_->Push("save Z:\\tmp\\x.txt");
    dialog_.ShowSave();
    // An absolute typed path is taken unchanged, ignoring InitDir.
    EXPECT_EQ(dialog_.FileName(), "Z:\\tmp\\x.txt");
    // With no name offered the dialog still shows its folder, and a typed name lies there.
    dialog_.SetFileName("");
    desktop_->Push("save pc02.txt");
    dialog_.ShowSave();
    EXPECT_EQ(dialog_.FileName(), "C:\\Exports\\pc02.txt");
}

TEST_F(SaveDialogTest, CancelRaisesCancelErrorOrLeavesTheName) {
    desktop_->Push("cancel");
    try {
        dialog_.ShowSave();
        FAIL() << "no error raised";
    } catch (const win::vb::Error& e) {
        EXPECT_EQ(e.Number(), 32755);
    }
    // On cancel the name stays as it was set, still relative and not resolved against any folder.
    EXPECT_EQ(dialog_.FileName(), "localhost.txt");
    dialog_.SetCancelError(false);
    desktop_->Push("cancel");
    dialog_.ShowSave();
    EXPECT_EQ(dialog_.FileName(), "localhost.txt");
}

TEST_F(SaveDialogTest, AnExistingFileIsConfirmedBeforeItIsChosen) {
    MakeFile("drive_c/localhost.txt", false);
    desktop_->Push("save");
    desktop_->Push("msgbox No");  // back to the dialog
    desktop_->Push("save");
    desktop_->Push("msgbox Yes");
    dialog_.ShowSave();
    EXPECT_EQ(dialog_.FileName(), "C:\\localhost.txt");
    auto texts = Texts();
    // Four events: dialog, box answered No, dialog again, box answered Yes.
    ASSERT_EQ(texts.size(), 4u);
    // Style 308 is MB_YESNO 4 plus MB_ICONEXCLAMATION 48 plus MB_DEFBUTTON2 256, so No is the
    // default button.
    EXPECT_EQ(texts[1],
              "msgbox: Save As | C:\\localhost.txt already exists.\nDo you want to replace it? "
              "| 308 | No");
    EXPECT_EQ(texts[3].substr(texts[3].size() - 3), "Yes");
    // Every queued answer was used, with none left over.
    EXPECT_EQ(desktop_->Pending(), 0u);
}

TEST_F(SaveDialogTest, AReadOnlyFileIsRefusedAndTheDialogAsksAgain) {
    MakeFile("drive_c/localhost.txt", true);
    desktop_->Push("save");
    desktop_->Push("save C:\\other.txt");
    dialog_.ShowSave();
    EXPECT_EQ(dialog_.FileName(), "C:\\other.txt");
    auto texts = Texts();
    // Dialog, refusal box, dialog: the refusal sends the user back without asking whether to
    // replace the file.
    ASSERT_EQ(texts.size(), 3u);
    // Style 48 is MB_OK with MB_ICONEXCLAMATION.
    EXPECT_EQ(texts[1],
              "msgbox: Save As | C:\\localhost.txt\nThis file is set to read-only.\nTry again "
              "with a different file name. | 48 | OK");
    // Without the flag a read-only file is the program's problem, not the dialog's.
    dialog_.SetFlags(win::OFN_OVERWRITEPROMPT);
    desktop_->Push("save C:\\localhost.txt");
    desktop_->Push("msgbox Yes");
    dialog_.ShowSave();
    // Now the read-only file gets the replace question, and Yes chooses it.
    EXPECT_EQ(dialog_.FileName(), "C:\\localhost.txt");
}

// Without answers the offered name is taken once; refused, the dialog is cancelled rather than
// asked forever.
TEST_F(SaveDialogTest, DefaultsNeverOverwriteAndNeverLoop) {
    dialog_.ShowSave();
    EXPECT_EQ(dialog_.FileName(), "C:\\localhost.txt");
    MakeFile("drive_c/localhost.txt", false);
    EXPECT_THROW(dialog_.ShowSave(), win::vb::Error);
    auto texts = Texts();
    // Events 0 and 1 are the two dialogs offering the name, 2 is the replace question answered No
    // by default, and 3 is the dialog answered Cancel, which raises because CancelError is set.
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[2].substr(texts[2].size() - 2), "No");
    EXPECT_EQ(texts[3].substr(texts[3].size() - 6), "Cancel");
}

}  // namespace
