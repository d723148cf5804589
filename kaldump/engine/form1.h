// KALDump's one window. The whole export runs inside its load handling: machine name, texts,
// the Save dialog, the file, the sections in order, then the finished text and the OK button.
#pragma once

#include <span>
#include <string>

#include "kaldump/engine/export_engine.h"
#include "platform/ui/controls.h"

namespace kal::dump {

class Form1 : public plat::ui::Form {
  public:
    // `commandLine` is the full command line, program name first.
    Form1(std::string commandLine, std::span<const SectionWriter> sections);

    ExportEngine& Engine() { return engine_; }

  protected:
    void Design() override;
    void OnLoad() override;  // Form_Load: the run

  private:
    void ReadConnectionName();
    void FinishExport();
    void Command1_Click();

    std::string commandLine_;
    std::span<const SectionWriter> sections_;
    ExportEngine engine_;
};

}  // namespace kal::dump
