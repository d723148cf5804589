// KALDump's one window. The whole export runs inside its load handling: machine name, texts,
// the Save dialog, the file, the sections in order, then the finished text and the OK button.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "kaldump/engine/export_engine.h"
#include "platform/ui/controls.h"

namespace kal::dump {

class Form1 : public plat::ui::Form {
  public:
    // `commandLine` is the full command line, program name first.
    Form1(std::string commandLine, std::span<const SectionWriter> sections);

    ExportEngine& Engine() { return engine_; }

    // What the run came to, as the program's exit status: 0 the export was written whole or
    // the user cancelled, 1 no export file was written, 2 it was written but steps failed.
    int ExitStatus() const { return exitStatus_; }

  protected:
    void Design() override;
    void OnLoad() override;  // Form_Load: the run

  private:
    void ReadConnectionName();
    void FinishExport();
    void Command1_Click();
    void ReportStartFailure(std::string_view what, const win::vb::Error& error);

    int exitStatus_ = 0;
    bool startFailed_ = false;

    std::string commandLine_;
    std::span<const SectionWriter> sections_;
    ExportEngine engine_;
};

}  // namespace kal::dump
