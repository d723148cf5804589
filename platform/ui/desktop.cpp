/*
 * Turns a program's message boxes, Save dialogs and form sessions into questions a desktop
 * answers, and records each outcome as an event. Desktop's MessageBox, SaveFile and RunForm ask a
 * subclass hook (AnswerMessage, AnswerSaveFile, NextFormAction) for the answer, then pass a line
 * describing it to Note. Note records it on the local machine and hands it to the watcher.
 * TerminalDesktop reads the answers from a stream while it is interactive and otherwise falls back
 * to defaults; ScriptedDesktop takes them first from a locked script file named by
 * KAL_DESKTOP_SCRIPT, then from a queue filled by Push. TheDesktop creates the process's desktop
 * on first use, and the win functions at the end route MessageBoxA and MsgBox to it.
 */
#include "platform/ui/desktop.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>

#include "platform/base/codepage.h"
#include "platform/base/file_lock.h"
#include "platform/base/winpath.h"
#include "platform/machine/machine.h"
#include "platform/ui/controls.h"
#include "platform/ui/msgbox.h"

namespace plat::ui {

namespace {

// Returns an empty view for text that is all blanks; otherwise the span from the first to the last
// non-blank, so "  ok \r\n" gives "ok".
std::string_view Trim(std::string_view text) {
    auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos) return {};
    auto end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

// The text is trimmed first and the rest is trimmed too, so "click   Ok  " gives {"click", "Ok"};
// a single word gives an empty rest.
std::pair<std::string_view, std::string_view> FirstWord(std::string_view text) {
    text = Trim(text);
    auto gap = text.find_first_of(" \t");
    if (gap == std::string_view::npos) return {text, {}};
    return {text.substr(0, gap), Trim(text.substr(gap))};
}

std::string Utf8(std::string_view ansi) {
    return win::AnsiToUtf8(ansi);
}

std::string FormLabel(const Form& form) {
    return form.Caption().empty() ? form.Name() : Utf8(form.Caption());
}

// Only carriage returns are dropped, so a CR LF break becomes a bare LF in the recorded line; the
// answer is written by name.
std::string MessageLine(const MessageBoxRequest& request, int answer) {
    std::string text;
    for (char c : Utf8(request.text)) {
        if (c != '\r') text += c;
    }
    return Utf8(request.title) + " | " + text + " | " + std::to_string(request.style) + " | " +
           AnswerName(answer);
}

std::string SaveTitle(const SaveFileRequest& request) {
    return request.title.empty() ? "Save As" : Utf8(request.title);
}

// Guards gDesktop, which TheDesktop creates on first use and SetDesktop replaces.
std::mutex gDesktopMutex;
std::shared_ptr<Desktop> gDesktop;

}  // namespace

// ---- answers and styles ----

std::vector<int> MessageBoxButtons(win::UINT style) {
    // Only the button-type bits of the style choose the set; an unknown type gives no buttons,
    // which MessageBox answers with 0 without asking.
    switch (style & win::MB_TYPEMASK) {
        case win::MB_OK:
            return {win::IDOK};
        case win::MB_OKCANCEL:
            return {win::IDOK, win::IDCANCEL};
        case win::MB_ABORTRETRYIGNORE:
            return {win::IDABORT, win::IDRETRY, win::IDIGNORE};
        case win::MB_YESNOCANCEL:
            return {win::IDYES, win::IDNO, win::IDCANCEL};
        case win::MB_YESNO:
            return {win::IDYES, win::IDNO};
        case win::MB_RETRYCANCEL:
            return {win::IDRETRY, win::IDCANCEL};
        default:
            return {};
    }
}

int DefaultAnswer(win::UINT style) {
    auto buttons = MessageBoxButtons(style);
    if (buttons.empty()) return 0;
    // The default-button bits shifted down by 8 give an index into the buttons: MB_YESNO |
    // MB_DEFBUTTON2 gives index 1, so IDNO; an index past the last button falls back to the first.
    std::size_t index = (style & win::MB_DEFMASK) >> 8;
    return index < buttons.size() ? buttons[index] : buttons[0];
}

namespace {
// Indexed by the standard dialog answer IDs, IDOK (1) through IDNO (7); slot 0 is never returned.
constexpr const char* kAnswerNames[] = {"",      "OK",     "Cancel", "Abort",
                                        "Retry", "Ignore", "Yes",    "No"};
}

std::string AnswerName(int answer) {
    if (answer >= 1 && answer <= 7) return kAnswerNames[answer];
    return std::to_string(answer);
}

// Matches without regard to case; 0 when no name fits, and the empty slot 0 is never tried, so ""
// also gives 0.
int AnswerFromName(std::string_view name) {
    for (int answer = 1; answer <= 7; ++answer) {
        if (win::EqualsNoCase(name, kAnswerNames[answer])) return answer;
    }
    return 0;
}

// The verb is lowered; "close" must stand alone, every other verb needs a control name, and all
// that follows the name, inner blanks kept, is the argument: "type Name John  Smith" gives
// argument "John  Smith".
std::optional<FormAction> ParseFormAction(std::string_view line) {
    auto [verb, rest] = FirstWord(line);
    if (verb.empty()) return std::nullopt;
    FormAction action;
    action.verb = win::AnsiLower(verb);
    if (action.verb == "close") return rest.empty() ? std::optional(action) : std::nullopt;
    auto [control, argument] = FirstWord(rest);
    if (control.empty()) return std::nullopt;
    action.control = control;
    action.argument = argument;
    return action;
}

std::string FormActionText(const FormAction& action) {
    std::string text = action.verb;
    if (!action.control.empty()) text += " " + action.control;
    if (!action.argument.empty()) text += " " + action.argument;
    return text;
}

// A focused button wins; otherwise the first default button in adding order. Whether that button
// can be reached is left to Surface::Act.
std::optional<FormAction> EnterAction(const Form& form) {
    const Button* pressed = form.FindAs<Button>(form.ActiveControl());
    for (const Control* control : form.Controls()) {
        if (pressed) break;
        auto* button = dynamic_cast<const Button*>(control);
        if (button && button->Default()) pressed = button;
    }
    if (!pressed) return std::nullopt;
    return FormAction{"click", pressed->Name(), ""};
}

std::optional<std::pair<std::string, std::string>> ParseAnswerLine(std::string_view line) {
    line = Trim(line);
    // Blank lines and lines starting with '#' give nullopt rather than an error.
    if (line.empty() || line.front() == '#') return std::nullopt;
    auto [word, rest] = FirstWord(line);
    std::string kind = win::AnsiLower(word);
    // "msgbox" needs a known answer name, "cancel" nothing after it and "form" a parseable action;
    // "save" takes any rest, where an empty rest stands for the proposed name.
    bool ok = (kind == "msgbox" && AnswerFromName(rest) != 0) || kind == "save" ||
              (kind == "cancel" && rest.empty()) || (kind == "form" && ParseFormAction(rest));
    if (!ok) throw std::invalid_argument("not a desktop answer: " + std::string(line));
    return std::pair{kind, std::string(rest)};
}

// ---- Desktop ----

int Desktop::MessageBox(const MessageBoxRequest& request) {
    int answer = MessageBoxButtons(request.style).empty() ? 0 : AnswerMessage(request);
    Note({"msgbox", MessageLine(request, answer)});
    return answer;
}

std::optional<std::string> Desktop::SaveFile(const SaveFileRequest& request) {
    auto chosen = AnswerSaveFile(request);
    Note({"dialog", SaveTitle(request) + " | " + Utf8(request.proposed) + " | " +
                        Utf8(request.filter) + " | " + (chosen ? Utf8(*chosen) : "Cancel")});
    return chosen;
}

void Desktop::RunForm(Form& form) {
    Note({"form", FormLabel(form) + " | shown"});
    // The loop also ends when a handler hides or unloads the form; a missing action counts as
    // close, so the form is unloaded.
    while (form.Loaded() && form.Visible()) {
        auto action = NextFormAction(form);
        if (!action || action->verb == "close") {
            Note({"form", FormLabel(form) + " | close"});
            form.Unload();
            break;
        }
        Note({"form", FormLabel(form) + " | " + FormActionText(*action)});
        std::string reason = form.Act(action->control, action->verb, action->argument);
        // A refusal does not end the loop; the next action is asked for.
        if (!reason.empty()) ActionRefused(*action, reason);
    }
}

void Desktop::ActionRefused(const FormAction& action, const std::string& reason) {
    Note({"form", "refused " + FormActionText(action) + ": " + reason});
}

void Desktop::Note(const DesktopEvent& event) {
    // Recorded on the local machine when there is one, then passed to the watcher when one is set.
    if (auto machine = LocalMachine()) machine->Record(event.kind, event.text);
    if (watcher_) watcher_(event);
}

// ---- TerminalDesktop ----

TerminalDesktop::TerminalDesktop()
    : TerminalDesktop(std::cin, std::cerr, isatty(STDIN_FILENO) != 0) {}

TerminalDesktop::TerminalDesktop(std::istream& in, std::ostream& out, bool interactive)
    : in_(in), out_(out), interactive_(interactive) {}

// Once the stream fails or ends, interactive_ stays false, so every later question takes its
// fallback without reading.
std::optional<std::string> TerminalDesktop::ReadLine() {
    if (!interactive_) return std::nullopt;
    std::string line;
    if (!std::getline(in_, line)) {
        interactive_ = false;
        return std::nullopt;
    }
    return line;
}

int TerminalDesktop::AnswerMessage(const MessageBoxRequest& request) {
    auto buttons = MessageBoxButtons(request.style);
    int fallback = DefaultAnswer(request.style);
    out_ << "+-- " << Utf8(request.title) << "\n";
    std::string text = Utf8(request.text);
    std::size_t start = 0;
    // The `<=` lets an empty text, or one ending in LF, print a final empty "| " line; a CR before
    // each LF is stripped.
    while (start <= text.size()) {
        auto end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? end : end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out_ << "| " << line << "\n";
        if (end == std::string::npos) break;
        start = end + 1;
    }
    out_ << "|";
    for (int button : buttons) {
        out_ << " [" << AnswerName(button) << (button == fallback ? "*" : "") << "]";
    }
    out_ << "\n";
    // Empty input takes the starred default and a button name in any case picks that button; when
    // reading fails, interactive_ is now false, so the next pass returns the default.
    for (;;) {
        if (!interactive_) {
            out_ << "+-> " << AnswerName(fallback) << " (no terminal)\n";
            return fallback;
        }
        out_ << "+-> answer [" << AnswerName(fallback) << "]: " << std::flush;
        auto line = ReadLine();
        if (!line) continue;
        std::string_view typed = Trim(*line);
        if (typed.empty()) return fallback;
        for (int button : buttons) {
            if (win::EqualsNoCase(typed, AnswerName(button))) return button;
        }
        out_ << "| one of the buttons, please\n";
    }
}

std::optional<std::string> TerminalDesktop::AnswerSaveFile(const SaveFileRequest& request) {
    out_ << "+-- " << SaveTitle(request) << "\n| files: " << Utf8(request.filter) << "\n";
    // Without a person the dialog is confirmed once with the name it offers; when it refuses
    // that name, it is cancelled rather than asked forever.
    if (!interactive_) {
        out_ << "+-> " << (request.again ? "Cancel" : Utf8(request.proposed)) << " (no terminal)\n";
        if (request.again) return std::nullopt;
        return request.proposed;
    }
    out_ << "+-> file name (- cancels) [" << Utf8(request.proposed) << "]: " << std::flush;
    auto line = ReadLine();
    // End of input answers as the no-terminal case does, without printing it.
    if (!line) return request.again ? std::nullopt : std::optional(request.proposed);
    std::string_view typed = Trim(*line);
    // "-" cancels and an empty line takes the proposed name; anything else is typed in UTF-8 and
    // converted to ANSI.
    if (typed == "-") return std::nullopt;
    if (typed.empty()) return request.proposed;
    return win::Utf8ToAnsi(typed);
}

std::optional<FormAction> TerminalDesktop::NextFormAction(Form& form) {
    for (;;) {
        if (!interactive_) return std::nullopt;
        auto enter = EnterAction(form);
        // Every prompt renders the whole form again; an empty line takes the bracketed Enter
        // action, or asks again when there is none.
        out_ << form.Render() << "+-> action (click NAME, check NAME 0|1, type NAME TEXT, close)";
        if (enter) out_ << " [" << FormActionText(*enter) << "]";
        out_ << ": " << std::flush;
        auto line = ReadLine();
        // End of input gives nullopt, which RunForm treats as close.
        if (!line) return std::nullopt;
        if (Trim(*line).empty()) {
            if (enter) return enter;
            continue;
        }
        if (auto action = ParseFormAction(*line)) return action;
        out_ << "| not an action\n";
    }
}

// Prints the reason for the person at the terminal, then records it as the base class does.
void TerminalDesktop::ActionRefused(const FormAction& action, const std::string& reason) {
    out_ << "| refused: " << reason << "\n";
    Desktop::ActionRefused(action, reason);
}

// ---- ScriptedDesktop ----

ScriptedDesktop::ScriptedDesktop(bool echo) : echo_(echo) {
    // An empty KAL_DESKTOP_SCRIPT counts as unset.
    if (const char* file = std::getenv("KAL_DESKTOP_SCRIPT"); file && *file) scriptFile_ = file;
}

void ScriptedDesktop::Push(std::string_view answerLine) {
    // A malformed line throws from ParseAnswerLine; a blank or comment line is refused here as
    // well.
    auto parsed = ParseAnswerLine(answerLine);
    if (!parsed) throw std::invalid_argument("an empty desktop answer");
    std::lock_guard lock(mutex_);
    queue_.push_back({parsed->first, parsed->second});
}

std::vector<DesktopEvent> ScriptedDesktop::Events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<DesktopEvent> ScriptedDesktop::Events(std::string_view kind) const {
    std::lock_guard lock(mutex_);
    std::vector<DesktopEvent> some;
    for (const auto& event : events_) {
        if (event.kind == kind) some.push_back(event);
    }
    return some;
}

std::size_t ScriptedDesktop::Pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

// The lock is released before Desktop::Note, so a watcher that calls Events does not block on
// mutex_.
void ScriptedDesktop::Note(const DesktopEvent& event) {
    {
        std::lock_guard lock(mutex_);
        events_.push_back(event);
    }
    Desktop::Note(event);
    // An unattended run shows on its standard error what a user would have seen.
    if (echo_ && event.kind != "form") {
        std::fprintf(stderr, "%s: %s\n", event.kind.c_str(), EscapeJournal(event.text).c_str());
    }
}

namespace {

// The script file's lines under an exclusive lock, so that processes sharing it take each
// answer once.
class ScriptFile {
  public:
    // When the lock gives no descriptor the text stays empty and Consume does nothing, so TakeFor
    // falls through to the queue.
    explicit ScriptFile(const std::string& path) : lock_(path, FileLock::Open::kExisting) {
        fd_ = lock_.Descriptor();
        if (fd_ < 0) return;
        char buffer[4096];
        ssize_t got = 0;
        while ((got = read(fd_, buffer, sizeof buffer)) > 0) {
            text_.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ScriptFile(const ScriptFile&) = delete;
    ScriptFile& operator=(const ScriptFile&) = delete;

    const std::string& Text() const { return text_; }
    // Drops the first `count` bytes.
    void Consume(std::size_t count) {
        if (fd_ < 0) return;
        // The file is rewritten with the tail: truncated, rewound and written again; text_ takes
        // the tail only when every step succeeds.
        std::string rest = text_.substr(count);
        if (ftruncate(fd_, 0) != 0 || lseek(fd_, 0, SEEK_SET) != 0) return;
        std::size_t done = 0;
        while (done < rest.size()) {
            ssize_t put = write(fd_, rest.data() + done, rest.size() - done);
            if (put <= 0) return;
            done += static_cast<std::size_t>(put);
        }
        text_ = std::move(rest);
    }

  private:
    FileLock lock_;
    int fd_ = -1;
    std::string text_;
};

}  // namespace

// Only the first answer line of the script file counts: blank and comment lines are passed over,
// malformed lines are noted and removed, and that first answer is either taken and removed or left
// in place with nothing returned. Only with no script file, or no answer line in it, is the
// queue's front tried the same way; `quiet` drops the note about a mismatch.
std::optional<ScriptedDesktop::Answer> ScriptedDesktop::TakeFor(
    std::string_view question, const std::function<bool(const Answer&)>& fits, bool quiet) {
    std::optional<Answer> front;
    std::string mismatch;
    if (!scriptFile_.empty()) {
        ScriptFile file(scriptFile_);
        const std::string& text = file.Text();
        std::size_t pos = 0;
        while (pos < text.size()) {
            auto end = text.find('\n', pos);
            std::size_t next = end == std::string::npos ? text.size() : end + 1;
            std::string_view line(text.data() + pos, next - pos);
            std::optional<std::pair<std::string, std::string>> parsed;
            try {
                parsed = ParseAnswerLine(line);
            } catch (const std::invalid_argument& bad) {
                Note({"script", std::string(bad.what()) + " (skipped)"});
                // Consume drops everything up to the end of the bad line, skipped blank and
                // comment lines included, and `text` refers to the shortened content, so the scan
                // starts again at 0.
                file.Consume(next);
                pos = 0;
                continue;
            }
            if (!parsed) {
                pos = next;
                continue;
            }
            Answer answer{parsed->first, parsed->second};
            if (fits(answer)) {
                // Lines skipped before the answer are removed along with it.
                file.Consume(next);
                return answer;
            }
            if (!quiet) {
                Note({"script", "the answer \"" + std::string(Trim(line)) + "\" does not fit " +
                                    std::string(question)});
            }
            // A first answer that does not fit stops the search; later lines and the queue are not
            // looked at.
            return std::nullopt;
        }
    }
    {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) return std::nullopt;
        if (fits(queue_.front())) {
            Answer answer = queue_.front();
            queue_.pop_front();
            return answer;
        }
        // Copied under the lock so that the note, which takes mutex_ itself, is written after it
        // is released.
        front = queue_.front();
    }
    if (quiet) return std::nullopt;
    Note({"script", "the answer \"" + front->kind + (front->value.empty() ? "" : " ") +
                        front->value + "\" does not fit " + std::string(question)});
    return std::nullopt;
}

int ScriptedDesktop::AnswerMessage(const MessageBoxRequest& request) {
    auto buttons = MessageBoxButtons(request.style);
    auto answer = TakeFor(
        "a message box",
        [&](const Answer& a) {
            if (a.kind != "msgbox") return false;
            int wanted = AnswerFromName(a.value);
            return std::find(buttons.begin(), buttons.end(), wanted) != buttons.end();
        },
        buttons.size() == 1);
    // With no fitting answer the style's default button is used, e.g. IDOK for MB_OK.
    return answer ? AnswerFromName(answer->value) : DefaultAnswer(request.style);
}

std::optional<std::string> ScriptedDesktop::AnswerSaveFile(const SaveFileRequest& request) {
    auto answer = TakeFor("the Save dialog",
                          [](const Answer& a) { return a.kind == "save" || a.kind == "cancel"; });
    if (!answer) {
        // Like the terminal without a person: the proposed name is taken once, and a repeated ask
        // is cancelled.
        if (request.again) return std::nullopt;
        return request.proposed;
    }
    if (answer->kind == "cancel") return std::nullopt;
    if (answer->value.empty()) return request.proposed;
    return win::Utf8ToAnsi(answer->value);
}

std::optional<FormAction> ScriptedDesktop::NextFormAction(Form&) {
    auto answer = TakeFor("a form", [](const Answer& a) { return a.kind == "form"; });
    if (!answer) return std::nullopt;
    // A "form" answer was already checked by ParseAnswerLine, so this parse succeeds.
    return ParseFormAction(answer->value);
}

// ---- the process's desktop ----

Desktop& TheDesktop() {
    std::lock_guard lock(gDesktopMutex);
    if (!gDesktop) {
        const char* choice = std::getenv("KAL_DESKTOP");
        // KAL_DESKTOP=scripted, in any case, gives a scripted desktop that echoes to standard
        // error; anything else, or no setting, gives the terminal.
        if (choice && win::EqualsNoCase(choice, "scripted")) {
            gDesktop = std::make_shared<ScriptedDesktop>(/*echo=*/true);
        } else {
            gDesktop = std::make_shared<TerminalDesktop>();
        }
    }
    return *gDesktop;
}

void SetDesktop(std::shared_ptr<Desktop> desktop) {
    std::lock_guard lock(gDesktopMutex);
    gDesktop = std::move(desktop);
}

std::shared_ptr<ScriptedDesktop> UseScriptedDesktop() {
    // A scripted desktop without echo; callers keep the pointer to Push answers and read Events.
    auto desktop = std::make_shared<ScriptedDesktop>();
    SetDesktop(desktop);
    return desktop;
}

}  // namespace plat::ui

// ---- the Windows face ----

namespace win {

int MessageBoxA(HWND, const char* text, const char* caption, UINT type) {
    // A null text becomes empty and a null caption becomes "Error".
    return plat::ui::TheDesktop().MessageBox({text ? text : "", caption ? caption : "Error", type});
}

// The buttons argument carries the whole MB_ style, default-button bits included.
int MsgBox(std::string_view prompt, int buttons, std::string_view title) {
    return plat::ui::TheDesktop().MessageBox(
        {std::string(prompt), std::string(title), static_cast<UINT>(buttons)});
}

}  // namespace win
