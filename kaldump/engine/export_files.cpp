// The two files of the export: ExportFile, created once and then only appended to, and
// ExportErrorLog, emptied by the first entry of a run.
#include <iostream>
#include <new>

#include "kaldump/engine/export_engine.h"
#include "platform/automation/vb.h"
#include "platform/base/codepage.h"
#include "platform/files/files.h"
#include "platform/machine/machine.h"
#include "platform/ui/msgbox.h"

namespace kal::dump {

using win::LONG;
using win::SHORT;
using win::scripting::FileSystemObject;
using win::scripting::ForAppending;
namespace vb = win::vb;

namespace {

// A place for a failure met outside any step.
constexpr std::string_view kRunPlace = "Export";

// A text of the failure message; the message is shown even when the component fails on it.
std::string MessageText(ExportEngine& engine, LONG id) {
    try {
        return engine.ResourceString(id);
    } catch (const vb::Error&) {
        return std::string(kNoLocalData);
    }
}

}  // namespace

// Creates or overwrites the export file and closes it at once. Returns 1 on success; otherwise it
// shows a message box and returns 0, which OnLoad turns into exit status 1.
SHORT ExportEngine::CreateOutputFile() {
    vb::ResumeNext onError;
    FileSystemObject fso;
    std::unique_ptr<win::scripting::TextStream> stream;
    onError([&] { stream = fso.CreateTextFile(state_.OutputPath, true); });
    // The stream is null after a failed create, so Close is tried only when the create raised
    // nothing.
    if (onError.Number() == 0) onError([&] { stream->Close(); });
    if (onError.Number() == 0) return 1;
    OpenResourceProvider("Export");
    std::string text = MessageText(*this, 301);
    std::string title = MessageText(*this, 102);
    win::MsgBox(text, win::vbOKOnly, title);
    return 0;
}

// Each call opens, writes and closes the file, so lines already appended stay in the export when a
// later call fails.
void ExportEngine::AppendLines(std::span<const win::Variant> lines, SHORT count) {
    // A failure still pending is logged first, before the open and the clear below. It goes under
    // the innermost step's place, or kRunPlace outside any step.
    LogPendingError(places_.empty() ? kRunPlace : places_.back());
    FileSystemObject fso;
    auto stream = fso.OpenTextFile(state_.OutputPath, ForAppending, false);
    PendingError().Clear();
    for (SHORT i = 0; i < count; ++i) {
        // Count 3 with 2 lines writes two lines, then raises vbErrSubscriptOutOfRange into the
        // caller's step.
        if (static_cast<std::size_t>(i) >= lines.size()) vb::Raise(vb::vbErrSubscriptOutOfRange);
        const win::Variant& line = lines[static_cast<std::size_t>(i)];
        stream->WriteLine(line.IsEmpty() ? std::string() : vb::CStr(line));
    }
    stream->Close();
}

void ExportEngine::WriteErrorLog(std::string_view place, LONG number,
                                 std::string_view description) {
    // The failure is counted before the write is tried, so one the log cannot hold still gives
    // exit status 2.
    ++state_.LoggedFailures;
    PendingError().Clear();
    FileSystemObject fso;
    try {
        // A log that could not be emptied is never appended to: its entries would mix with
        // an earlier run's.
        if (!state_.LogCreated) {
            // LogCreated is set only after the create succeeds, so a failed create is tried again
            // at the next entry.
            fso.CreateTextFile(kErrorLogPath, true)->Close();
            state_.LogCreated = true;
        }
        auto stream = fso.OpenTextFile(kErrorLogPath, ForAppending, false);
        stream->WriteLine(place);
        // Place Export, number 53 and description X give the two lines "Export" and "    53 X".
        stream->WriteLine("    " + std::to_string(number) + " " + std::string(description));
        stream->Close();
    } catch (const vb::Error& e) {
        ReportLogFailure(e);
    } catch (const std::bad_alloc&) {
        ReportLogFailure(vb::Error(vb::vbErrOutOfMemory));
    }
    // Cleared again so that a failure of the log itself is never logged by a later check point.
    PendingError().Clear();
}

void Tell(std::string_view text) {
    std::string utf8 = win::AnsiToUtf8(text);
    std::cerr << "KALDump: " << utf8 << std::endl;
    if (auto machine = plat::ThisMachine()) machine->Record("export", utf8);
}

void ExportEngine::ReportLogFailure(const vb::Error& error) {
    // Only the first log failure of a run is told; later ones pass silently.
    if (state_.LogFailureReported) return;
    state_.LogFailureReported = true;
    Tell("the error log " + std::string(kErrorLogPath) +
         " cannot be written: " + std::to_string(error.Number()) + " " + error.Description());
}

bool ExportEngine::Step(std::string_view place, const std::function<void()>& step) {
    // A failure pending from before is logged under the enclosing step's place, or this one's at
    // top level, so it is not charged to this step.
    LogPendingError(places_.empty() ? place : std::string_view(places_.back()));
    places_.emplace_back(place);
    try {
        step();
    } catch (const vb::Error& e) {
        PendingError().Set(e);
    } catch (const std::bad_alloc&) {
        PendingError().Set(vb::Error(vb::vbErrOutOfMemory));
    }
    // A failure the step left pending without throwing counts as well.
    bool failed = LogPendingError(place);
    places_.pop_back();
    return !failed;
}

bool ExportEngine::LogPendingError(std::string_view place) {
    if (PendingError().Number == 0 && PendingError().Description.empty()) return false;
    LONG number = PendingError().Number;
    // Copied because WriteErrorLog clears the pending error before it writes.
    std::string description = PendingError().Description;
    WriteErrorLog(place, number, description);
    return true;
}

}  // namespace kal::dump
