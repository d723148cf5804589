// The export engine of KALDump: the state of the one run a process performs and the services
// every section of the export uses (texts, the export file, the error log, the indents). The
// section writers receive the engine and work only through it.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/dispatch.h"
#include "platform/automation/variant.h"
#include "platform/automation/vberror.h"
#include "platform/com/unknown.h"

namespace kal::dump {

// What every text reads when no resource component is current.
inline constexpr std::string_view kNoLocalData = "Error : No Local Data";
// ExportErrorLog: at the root of the current drive.
inline constexpr std::string_view kErrorLogPath = "\\KALDump.Log";

// `SectionTitles` entries.
inline constexpr std::size_t kManagementTitle = 0;
inline constexpr std::size_t kPartsTitle = 1;
inline constexpr std::size_t kStandardTitle = 2;
inline constexpr std::size_t kSoftwareTitle = 3;

// The blocks of `ManagementTitles` and `ManagementLabels`, and of `ListTitles`/`ListLabels`.
enum ManagementBlock : std::size_t { kSystemBlock, kOsBlock, kUserBlock, kOwnerBlock };
enum ListBlock : std::size_t { kSoftwareList, kDriverList };

struct ExportState {
    std::string MachineName;  // "." is this machine; may be empty
    std::string OutputPath;
    bool LogCreated = false;

    // The export texts (LoadExportStrings).
    std::string NoValueText;
    std::array<std::string, 4> SectionTitles;
    std::string TextFilterCaption;  // id 121
    std::string AllFilesCaption;    // id 122
    std::string RunningText;        // id 201
    std::string FinishedText;       // id 202
    std::string BlockIndent;
    std::string ValueIndent;

    // The label tables of the Management and Software sections, from their loaders to their
    // erasers.
    std::vector<std::string> ManagementTitles;
    std::array<std::vector<std::string>, 4> ManagementLabels;
    std::vector<std::string> ListTitles;
    std::array<std::vector<std::string>, 2> ListLabels;
    // The Parts section's label tables, one per part kind, from its loader to the end of the
    // run (the kind names are the catalogue's fixed texts).
    std::vector<std::vector<std::string>> PartLabels;

    // The current resource provider (none at start).
    win::ComPtr<win::IDispatch> ResourceProvider;
    // A log that cannot be written is reported once per run.
    bool LogFailureReported = false;
    // The entries the run meant to log, written or not.
    int LoggedFailures = 0;
};

// The pending error: the process's one error state (Visual Basic's Err). No failure is number
// 0 with an empty description.
inline win::vb::ErrState& PendingError() {
    return win::vb::Err();
}

class ExportEngine {
  public:
    ExportState& State() { return state_; }
    const ExportState& State() const { return state_; }

    // ---- Texts ----
    // Makes the component of a section word ("Management", "Parts", "Standard", "Export",
    // "Software", "Driver", "LogInf"; exact letter case) the current provider. False, and no
    // provider current, when it cannot be created. Never raises.
    bool OpenResourceProvider(std::string_view section);
    // The current provider's text of `id`, or kNoLocalData without one. A failure of the
    // component is raised to the caller.
    std::string ResourceString(win::LONG id);

    void LoadExportStrings();
    void LoadManagementLabels();
    void EraseManagementLabels();
    void LoadSoftwareLabels();
    void EraseSoftwareLabels();

    // ---- Files ----
    // Creates ExportFile empty at OutputPath: 1, or 0 after its failure message was shown.
    win::SHORT CreateOutputFile();
    // Appends elements 0 to count - 1 as lines (an Empty element is an empty line). A failure
    // ends the call and is raised: the lines before it stay written. A failure still pending
    // when it is called is logged first, under the current place, so that no failure is lost.
    void AppendLines(std::span<const win::Variant> lines, win::SHORT count);
    // Appends one entry to ExportErrorLog (emptied by the first entry of the run). Never fails
    // to its caller; a log that cannot be written is reported once on the terminal and in the
    // machine's journal.
    void WriteErrorLog(std::string_view place, win::LONG number, std::string_view description);

    // ---- Failures ----
    // Runs one step of a section with errors resumed. A failure of the step, raised or left
    // pending, is logged at once under `place` and then cleared; true when none happened. The
    // place is also the current place for AppendLines inside the step.
    bool Step(std::string_view place, const std::function<void()>& step);
    // A check point: logs a pending failure under `place` and clears it; true when one was.
    bool LogPendingError(std::string_view place);

    // ---- Values the sections read ----
    // The machine whose WMI namespace the sections read ("." for this machine).
    const std::string& ExportMachineName() const { return state_.MachineName; }
    const std::string& NoValueText() const { return state_.NoValueText; }

    // ---- Lines ----
    std::string BlockTitle(std::string_view name) const {
        return state_.BlockIndent + std::string(name);
    }
    std::string ValueLine(std::string_view label, std::string_view value) const {
        return state_.ValueIndent + std::string(label) + " = " + std::string(value);
    }
    // A value as its line shows it: "" for Empty and Null, numbers in decimal. A value without
    // a text form (an array, an object) is logged under `place` and shows NoValueText.
    std::string ValueText(std::string_view place, const win::Variant& value);
    // The text of a label: a component that fails on it gives kNoLocalData, and the first such
    // failure of a loader is kept in `failure`, so that the loader can report it once.
    std::string LabelText(win::LONG id, std::optional<win::vb::Error>& failure);

  private:
    void ReportLogFailure(const win::vb::Error& error);
    ExportState state_;
    std::vector<std::string> places_;
};

// Tells the person at the terminal, and the machine's journal, what the run's files cannot
// say. `text` is ANSI text.
void Tell(std::string_view text);

// One section of the export: its label loader (none for a section without one) and its
// writer, run in this order as two steps of the run. A failure that escapes either is logged
// under `place`.
struct SectionWriter {
    std::string_view place;  // "Management Information"
    void (*load)(ExportEngine& engine);
    void (*write)(ExportEngine& engine);
};

// The sections of the export in file order: Management, Parts, Software, Standard Information.
// A section joins by adding its writer to the list in sections.cpp.
std::span<const SectionWriter> ExportSections();

}  // namespace kal::dump
