/*
 * Builds KALDump's window and runs the whole export from its load handler. OnLoad takes the
 * machine name from the first argument or from the connection registry value, loads the export
 * texts, asks for a file name in the Save dialog and creates the file. It then runs each section's
 * load and write as engine steps before showing the finished text and the OK button. Start
 * failures are told on the terminal and set startFailed_; later ones go through the engine's log,
 * and both decide exitStatus_.
 */
#include "kaldump/engine/form1.h"

#include <utility>

#include "kaldump/engine/command_line.h"
#include "platform/automation/vb.h"
#include "platform/base/winpath.h"
#include "platform/system/system.h"
#include "platform/ui/common_dialog.h"
#include "platform/ui/control.h"
#include "shell/common/access_contract.h"

namespace kal::dump {

using plat::ui::Button;
using plat::ui::CommonDialog;
using plat::ui::HostedControl;
using plat::ui::Label;
using win::LONG;
using win::Variant;
namespace vb = win::vb;

namespace {

constexpr int kMaxArgs = 10;
constexpr LONG kSaveFlags = win::cdlOFNNoReadOnlyReturn | win::cdlOFNOverwritePrompt;
const plat::ui::Font kWindowFont{"MS PGothic", 12, 128};  // Shift-JIS

constexpr int kWrittenWhole = 0;
constexpr int kNotWritten = 1;
constexpr int kStepsFailed = 2;
constexpr win::DWORD kPathRoom = 260;

// The error log by its full name, where the person at the terminal finds it.
std::string ErrorLogName() {
    // The current directory goes into a 260-byte buffer. When the log name cannot be resolved
    // against it, the relative name is returned.
    char cwd[kPathRoom] = {};
    win::GetCurrentDirectory(sizeof cwd, cwd);
    win::WindowsPath log;
    if (!win::ResolveWindowsPath(kErrorLogPath, cwd, log)) return std::string(kErrorLogPath);
    return win::WindowsPathText(log);
}

}  // namespace

// The start has no failure handling of its own; a failure there is told and the run goes on.
void Form1::ReportStartFailure(std::string_view what, const vb::Error& error) {
    startFailed_ = true;
    Tell(std::string(what) + ": " + std::to_string(error.Number()) + " " + error.Description());
}

Form1::Form1(std::string commandLine, std::span<const SectionWriter> sections)
    : Form("Form1", 4305, 1710), commandLine_(std::move(commandLine)), sections_(sections) {
    SetCaption("KALDump");
    SetBorderStyle(kFixedDialog);
    SetControlBox(false);
    SetMinButton(false);
    SetMaxButton(false);
    SetShowInTaskbar(false);
}

void Form1::Design() {
    auto& label = Add<Label>("Label1", plat::ui::Rect{360, 240, 3495, 495});
    label.SetAlignment(2);
    label.SetFont(kWindowFont);
    auto& ok = Add<Button>("Command1", plat::ui::Rect{1440, 960, 1335, 495});
    ok.SetCaption("OK");
    ok.SetFont(kWindowFont);
    ok.SetVisible(false);
    ok.OnClick([this] { Command1_Click(); });
    Add<HostedControl>("NetInfo", plat::ui::Rect{0, 0, 0, 0}, std::string(reach::kReachProgId));
    Add<CommonDialog>("CommonDialog1", plat::ui::Rect{0, 0, 0, 0});
}

void Form1::ReadConnectionName() {
    auto* netInfo = FindAs<HostedControl>("NetInfo");
    Variant status(LONG{0});
    // A missing NetInfo control passes a null object to Invoke.
    Variant name = vb::Invoke(netInfo ? netInfo->Object() : nullptr, reach::kDispGetRegSZValue,
                              win::DISPATCH_METHOD,
                              {Variant(reach::ReadAccessKey()), Variant(""),
                               Variant("ConnectionName"), Variant::Ref(status)});
    engine_.State().MachineName = vb::CStr(name);
}

void Form1::OnLoad() {
    ExportState& state = engine_.State();
    // Steps 1 to 3.
    ArgumentList arguments = SplitCommandLine(CommandArguments(commandLine_), kMaxArgs);
    // Reset so that the run's first logged failure empties the error log.
    state.LogCreated = false;
    // Without a first argument the machine name is read from the registry.
    if (!arguments[1]) {
        try {
            ReadConnectionName();
        } catch (const vb::Error& e) {
            ReportStartFailure("ConnectionName cannot be read", e);
        }
    } else {
        state.MachineName = *arguments[1];
    }
    try {
        engine_.LoadExportStrings();
    } catch (const vb::Error& e) {
        ReportStartFailure("the export texts cannot be read", e);
    }

    // From here on errors are resumed.
    vb::ResumeNext onError;
    auto* dialog = FindAs<CommonDialog>("CommonDialog1");
    onError([&] {
        dialog->SetCancelError(true);
        dialog->SetFilter(state.TextFilterCaption + "|*.txt|" + state.AllFilesCaption + "|*.*|");
        // The machine name "." suggests localhost.txt; any other name suggests that name plus
        // .txt.
        dialog->SetFileName(state.MachineName == "." ? "localhost.txt"
                                                     : state.MachineName + ".txt");
        dialog->SetFlags(kSaveFlags);
        dialog->ShowSave();
    });
    // Because CancelError is set, cancelling raises cdlCancel, and the form unloads with exit
    // status 0 and no file.
    if (onError.Number() == win::cdlCancel) {
        Unload();
        return;
    }
    state.OutputPath = dialog->FileName();
    // 0 means the file could not be created and the user has already been told.
    if (engine_.CreateOutputFile() == 0) {
        exitStatus_ = kNotWritten;
        Unload();
        return;
    }

    const plat::ui::ScreenSize screen = plat::ui::Screen();
    // Centred on the screen before it is shown.
    MoveTo(screen.width / 2 - OuterWidth() / 2, screen.height / 2 - OuterHeight() / 2);
    FindAs<Label>("Label1")->SetCaption(state.RunningText);
    SetVisible(true);

    for (const SectionWriter& section : sections_) {
        // The load and the write are separate steps, so a failed load is logged and the write
        // still runs with whatever texts it got.
        if (section.load) engine_.Step(section.place, [&] { section.load(engine_); });
        if (section.write) engine_.Step(section.place, [&] { section.write(engine_); });
    }
    onError([&] { FinishExport(); });

    // A failure the log holds is named on the terminal too; one the run could not log (at the
    // start, or with a log that cannot be written) was told when it happened.
    if (state.LoggedFailures > 0 && state.LogCreated)
        Tell("steps of the export failed; see the error log " + ErrorLogName());
    // Exit status is 2 when a start failure was told or any failure was logged, and 0 otherwise;
    // for example, one failed section gives 2.
    exitStatus_ = startFailed_ || state.LoggedFailures > 0 ? kStepsFailed : kWrittenWhole;
}

void Form1::FinishExport() {
    FindAs<Label>("Label1")->SetCaption(engine_.State().FinishedText);
    FindAs<Button>("Command1")->SetVisible(true);
    SetFocusTo("Command1");
}

void Form1::Command1_Click() {
    Unload();
}

}  // namespace kal::dump
