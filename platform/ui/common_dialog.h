// The common dialog control's Save dialog, as Visual Basic code drives it: set CancelError,
// Filter, FileName and Flags, call ShowSave, read FileName. The desktop chooses the file; the
// dialog itself asks before overwriting and refuses read-only files when the flags say so.
#pragma once

#include <string>

#include "platform/base/types.h"
#include "platform/ui/controls.h"

namespace win {

inline constexpr DWORD OFN_READONLY = 0x00000001;
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
inline constexpr DWORD OFN_NOREADONLYRETURN = 0x00008000;

// The common dialog control's names for the same bits, and its cancel error.
inline constexpr LONG cdlOFNOverwritePrompt = 0x2;
inline constexpr LONG cdlOFNNoReadOnlyReturn = 0x8000;
inline constexpr LONG cdlCancel = 32755;

}  // namespace win

namespace plat::ui {

// A control that does not show at run time; a form places it like any other.
class CommonDialog : public Control {
  public:
    CommonDialog(std::string name, Rect bounds) : Control(std::move(name), bounds) {}
    std::string_view Kind() const override { return "CommonDialog"; }
    bool ShowsAtRunTime() const override { return false; }

    bool CancelError() const { return cancelError_; }
    void SetCancelError(bool on) { cancelError_ = on; }
    // "Text files|*.txt|All files|*.*": description and pattern pairs.
    const std::string& Filter() const { return filter_; }
    void SetFilter(std::string filter) { filter_ = std::move(filter); }
    // Before ShowSave the name offered (a bare name lies in InitDir, else in the current
    // directory); after it the full Windows path chosen.
    const std::string& FileName() const { return fileName_; }
    void SetFileName(std::string name) { fileName_ = std::move(name); }
    win::LONG Flags() const { return flags_; }
    void SetFlags(win::LONG flags) { flags_ = flags; }
    const std::string& DialogTitle() const { return title_; }
    void SetDialogTitle(std::string title) { title_ = std::move(title); }
    const std::string& InitDir() const { return initDir_; }
    void SetInitDir(std::string dir) { initDir_ = std::move(dir); }
    // Added to a chosen name without an extension; "" adds nothing.
    const std::string& DefaultExt() const { return defaultExt_; }
    void SetDefaultExt(std::string ext) { defaultExt_ = std::move(ext); }

    // Shows the Save dialog. With OFN_OVERWRITEPROMPT an existing file is confirmed with a
    // Yes/No box (No goes back to the dialog); with OFN_NOREADONLYRETURN a read-only file is
    // refused with a box and the dialog asks again. Cancel raises error 32755 when CancelError
    // is set and otherwise leaves FileName as it was.
    void ShowSave();

  protected:
    std::string Describe() const override;

  private:
    bool cancelError_ = false;
    std::string filter_;
    std::string fileName_;
    win::LONG flags_ = 0;
    std::string title_;
    std::string initDir_;
    std::string defaultExt_;
};

}  // namespace plat::ui
