// The desktop answers what a user would: message boxes, the Save dialog and the actions on a
// shown form. The terminal desktop asks the person at the terminal (with no terminal it takes
// the defaults); the scripted desktop answers from a queue and keeps a record of everything.
// Both write every box, dialog, action and answer to this machine's journal.
//
// KAL_DESKTOP=scripted chooses the scripted desktop; anything else, or nothing, the terminal.
// KAL_DESKTOP_SCRIPT names a file of answers that the scripted desktop takes before its own
// queue, one a line and consumed as they are used, so that a separate process can be scripted
// (format in README.md).
#pragma once

#include <deque>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/types.h"

namespace plat::ui {

class Form;

struct MessageBoxRequest {
    std::string text;   // ANSI
    std::string title;  // ANSI
    win::UINT style = 0;
};

// The buttons of a style in screen order (IDOK ...), empty for an unknown button set.
std::vector<int> MessageBoxButtons(win::UINT style);
// The button that Enter presses: the default-button bits, else the first button.
int DefaultAnswer(win::UINT style);
// "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No"; 0 when the name is unknown.
std::string AnswerName(int answer);
int AnswerFromName(std::string_view name);  // without regard to case

struct SaveFileRequest {
    std::string title;     // "" is the dialog's own "Save As"
    std::string filter;    // "Text (*.txt)|*.txt|All|*.*"
    std::string proposed;  // the full Windows path offered
    win::DWORD flags = 0;
    bool again = false;  // asked again after the dialog refused the earlier answer
};

// One step of a user on a form: a verb for one control ("click cmdSet", "check chkModel 1",
// "type OwnerText some text") or "close".
struct FormAction {
    std::string verb;
    std::string control;
    std::string argument;
};
std::optional<FormAction> ParseFormAction(std::string_view line);
std::string FormActionText(const FormAction& action);
// What Enter does on the form: click the button that has the focus, else the default button;
// nothing when neither is there.
std::optional<FormAction> EnterAction(const Form& form);

// One thing the desktop showed or did: kind "msgbox", "dialog", "form" or "script" (a script
// answer that did not fit the question), and a one-line text (UTF-8).
struct DesktopEvent {
    std::string kind;
    std::string text;
    friend bool operator==(const DesktopEvent&, const DesktopEvent&) = default;
};

class Desktop {
  public:
    virtual ~Desktop() = default;

    // Asks, records and returns the answer.
    int MessageBox(const MessageBoxRequest& request);
    // The chosen Windows path, or nothing when the user cancelled.
    std::optional<std::string> SaveFile(const SaveFileRequest& request);
    // Lets the user act on the form until it is unloaded; with nothing more to do the user
    // closes it (the form is unloaded).
    void RunForm(Form& form);
    // Hands every event also to `watcher` (an empty one stops), so that a host can show what an
    // action raised next to the action.
    void Watch(std::function<void(const DesktopEvent&)> watcher) { watcher_ = std::move(watcher); }

  protected:
    virtual int AnswerMessage(const MessageBoxRequest& request) = 0;
    virtual std::optional<std::string> AnswerSaveFile(const SaveFileRequest& request) = 0;
    // The next action on the form; nothing means the user closes it.
    virtual std::optional<FormAction> NextFormAction(Form& form) = 0;
    // A refused action (a hidden button, an unknown control ...).
    virtual void ActionRefused(const FormAction& action, const std::string& reason);
    virtual void Note(const DesktopEvent& event);

  private:
    std::function<void(const DesktopEvent&)> watcher_;
};

class TerminalDesktop : public Desktop {
  public:
    // Standard input and standard error; a person answers when standard input is a terminal.
    TerminalDesktop();
    // Another pair of streams, with or without a person behind them.
    TerminalDesktop(std::istream& in, std::ostream& out, bool interactive);

  protected:
    int AnswerMessage(const MessageBoxRequest& request) override;
    std::optional<std::string> AnswerSaveFile(const SaveFileRequest& request) override;
    std::optional<FormAction> NextFormAction(Form& form) override;
    void ActionRefused(const FormAction& action, const std::string& reason) override;

  private:
    std::optional<std::string> ReadLine();
    std::istream& in_;
    std::ostream& out_;
    bool interactive_;
};

// Answers, one a line, as a script file holds them:
//   msgbox Yes          the next message box: the named button
//   save C:\out.txt     the Save dialog: this file
//   save                the Save dialog: the name it proposes
//   cancel              the Save dialog: cancel
//   form click cmdSet   one action on the shown form (form close: close it)
// Each question takes the answer at the front of the queue; an answer that does not fit the
// question stays in the queue, the default is taken and a "script" event is recorded. A box
// with one button asks nothing: it takes a fitting answer ("msgbox OK") when one is at the
// front and otherwise passes quietly, so that scripts need only hold the decisions.
class ScriptedDesktop : public Desktop {
  public:
    // With `echo`, every box, dialog and script problem is also written to standard error, as
    // the process's desktop does for a program run unattended.
    explicit ScriptedDesktop(bool echo = false);

    void Push(std::string_view answerLine);  // throws std::invalid_argument for a bad line
    std::vector<DesktopEvent> Events() const;
    std::vector<DesktopEvent> Events(std::string_view kind) const;
    std::size_t Pending() const;  // answers not yet taken (own queue only)

  protected:
    int AnswerMessage(const MessageBoxRequest& request) override;
    std::optional<std::string> AnswerSaveFile(const SaveFileRequest& request) override;
    std::optional<FormAction> NextFormAction(Form& form) override;
    void Note(const DesktopEvent& event) override;

  private:
    struct Answer {
        std::string kind;  // "msgbox", "save", "cancel", "form"
        std::string value;
    };
    // Takes the answer at the front (the script file's first, then the own queue's) when
    // `fits` accepts it; otherwise leaves it, records the mismatch unless `quiet`, and gives
    // nothing.
    std::optional<Answer> TakeFor(std::string_view question,
                                  const std::function<bool(const Answer&)>& fits,
                                  bool quiet = false);

    mutable std::mutex mutex_;
    std::deque<Answer> queue_;
    std::vector<DesktopEvent> events_;
    std::string scriptFile_;
    bool echo_ = false;
};

// The process's desktop (chosen by KAL_DESKTOP at first use).
Desktop& TheDesktop();
// Tests: replaces the desktop; null goes back to the choice by KAL_DESKTOP.
void SetDesktop(std::shared_ptr<Desktop> desktop);
// Tests: a new, empty scripted desktop as the process's desktop.
std::shared_ptr<ScriptedDesktop> UseScriptedDesktop();

// Parses a script line; nothing when it is blank or a comment.
std::optional<std::pair<std::string, std::string>> ParseAnswerLine(std::string_view line);

}  // namespace plat::ui
