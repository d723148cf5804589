/*
 * Implements controls, surfaces and forms, and their text rendering. A Surface owns its controls
 * in the order they were added and records each one's container. Render walks the controls
 * depth-first from the top-level ones, indenting two spaces per level. Act sends a verb to a named
 * control only after the control and every container above it are found visible and enabled. Forms
 * keep a per-thread list of loaded forms, which RunMessageLoop scans for the next visible form to
 * run on the desktop. The screen size comes from the local machine's settings.
 */
#include "platform/ui/controls.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "platform/base/codepage.h"
#include "platform/base/winpath.h"
#include "platform/machine/machine.h"
#include "platform/ui/desktop.h"

namespace plat::ui {

namespace {

// Per thread: Load adds a form, while Unload and the destructor remove it.
thread_local std::vector<Form*> tLoadedForms;

// Only whole-string decimal numbers from 1 to 99999 count: "1280px", "0" or text that stol rejects
// all give the fallback.
win::LONG PixelsSetting(const MachinePtr& machine, std::string_view key, win::LONG fallback) {
    if (!machine) return fallback;
    auto text = machine->Setting("screen", key);
    if (!text) return fallback;
    try {
        std::size_t used = 0;
        long value = std::stol(*text, &used);
        if (used == text->size() && value > 0 && value < 100000)
            return static_cast<win::LONG>(value);
    } catch (const std::exception&) {
    }
    return fallback;
}

std::string Indent(int indent) {
    return std::string(static_cast<std::size_t>(indent), ' ');
}

}  // namespace

// Settings are in pixels and the result is in twips; the defaults are 1024 by 768 pixels.
ScreenSize Screen() {
    auto machine = LocalMachine();
    return {PixelsSetting(machine, "width", 1024) * kTwipsPerPixel,
            PixelsSetting(machine, "height", 768) * kTwipsPerPixel};
}

std::string EscapeText(std::string_view ansi) {
    // The journal's escapes, and a quote's, since surfaces quote their texts.
    std::string out;
    // After the journal escapes are applied to the UTF-8 text, each quote in the result gets a
    // backslash before it.
    for (char c : EscapeJournal(win::AnsiToUtf8(ansi))) {
        if (c == '"') out += '\\';
        out += c;
    }
    return out;
}

std::string QuoteText(std::string_view ansi) {
    return "\"" + EscapeText(ansi) + "\"";
}

// ---- Control ----

Control::Control(std::string name, Rect bounds) : name_(std::move(name)), bounds_(bounds) {}
Control::~Control() = default;

std::string Control::Act(std::string_view verb, std::string_view) {
    return std::string(Kind()) + " does not know \"" + std::string(verb) + "\"";
}

void Control::Render(std::vector<std::string>& lines, int indent) const {
    // For example "Label L1 120,240 1000x300", indented by `indent` spaces.
    std::string line = Indent(indent) + std::string(Kind()) + " " + name_ + " " +
                       std::to_string(bounds_.left) + "," + std::to_string(bounds_.top) + " " +
                       std::to_string(bounds_.width) + "x" + std::to_string(bounds_.height);
    // Being invisible at run time takes precedence over being hidden.
    if (!ShowsAtRunTime()) {
        line += " invisible";
    } else if (!visible_) {
        line += " hidden";
    }
    if (!enabled_) line += " disabled";
    std::string own = Describe();
    if (!own.empty()) line += ": " + own;
    lines.push_back(std::move(line));
}

std::string Label::Describe() const {
    return QuoteText(caption_);
}

std::string Button::Describe() const {
    return "[" + EscapeText(caption_) + "]" + (default_ ? " default" : "");
}

void Button::Click() {
    if (onClick_) onClick_();
}

std::string Button::Act(std::string_view verb, std::string_view argument) {
    if (verb != "click") return Control::Act(verb, argument);
    Click();
    return {};
}

void CheckBox::SetValue(int value) {
    // Only a change fires the click handler, so setting the current value again does nothing.
    if (value == value_) return;
    value_ = value;
    if (onClick_) onClick_();
}

std::string CheckBox::Describe() const {
    const char* mark = value_ == kChecked ? "[x] " : value_ == kGrayed ? "[-] " : "[ ] ";
    return mark + EscapeText(caption_);
}

std::string CheckBox::Act(std::string_view verb, std::string_view argument) {
    if (verb == "click") {
        // Click toggles between checked and unchecked; a grayed box becomes checked.
        SetValue(value_ == kChecked ? kUnchecked : kChecked);
        return {};
    }
    if (verb == "check") {
        if (argument == "0" || argument == "1" || argument == "2") {
            SetValue(argument[0] - '0');
            return {};
        }
        return "a check box takes 0, 1 or 2";
    }
    return Control::Act(verb, argument);
}

std::string TextBox::Act(std::string_view verb, std::string_view argument) {
    if (verb != "type") return Control::Act(verb, argument);
    // A locked box refuses; otherwise the typed text replaces the whole text.
    if (locked_) return "the text box is locked";
    std::string text;
    for (std::size_t i = 0; i < argument.size(); ++i) {
        // In a multi-line box, backslash followed by n becomes CRLF, so "a\nb" becomes "a", CR,
        // LF, "b". A single-line box keeps both characters. The result is then converted from
        // UTF-8 to ANSI.
        if (multiLine_ && argument[i] == '\\' && i + 1 < argument.size() &&
            argument[i + 1] == 'n') {
            text += "\r\n";
            ++i;
        } else {
            text += argument[i];
        }
    }
    text_ = win::Utf8ToAnsi(text);
    return {};
}

std::string TextBox::Describe() const {
    std::string own;
    if (multiLine_) own += "multi-line ";
    if (locked_) own += "locked ";
    return own + QuoteText(text_);
}

std::string Frame::Describe() const {
    return QuoteText(caption_);
}

// ---- Surface ----

Surface::Surface(std::string name, win::LONG width, win::LONG height)
    : name_(std::move(name)), width_(width), height_(height) {}

Surface::~Surface() {
    Clear();
}

void Surface::Resize(win::LONG width, win::LONG height) {
    width_ = width;
    height_ = height;
}

void Surface::Adopt(std::unique_ptr<Control> control, Control* container) {
    // Names are unique case-insensitively, because Find uses EqualsNoCase. A container must
    // already be on this surface, so containers are added before their contents.
    if (Find(control->Name())) {
        throw std::invalid_argument("a control named " + control->Name() + " exists already");
    }
    if (container && std::none_of(controls_.begin(), controls_.end(),
                                  [&](const auto& c) { return c.get() == container; })) {
        throw std::invalid_argument("the container of " + control->Name() +
                                    " is not on this surface");
    }
    control->container_ = container;
    controls_.push_back(std::move(control));
}

Control* Surface::Find(std::string_view name) const {
    for (const auto& control : controls_) {
        if (win::EqualsNoCase(control->Name(), name)) return control.get();
    }
    return nullptr;
}

std::vector<Control*> Surface::Controls() const {
    std::vector<Control*> all;
    for (const auto& control : controls_) all.push_back(control.get());
    return all;
}

void Surface::Clear() {
    while (!controls_.empty()) controls_.pop_back();
}

std::string Surface::Act(std::string_view name, std::string_view verb, std::string_view argument) {
    Control* control = Find(name);
    if (!control) return "there is no control " + std::string(name);
    // A control that never shows is refused first. Then every container up the chain is checked,
    // so a button inside a hidden frame is refused.
    if (!control->ShowsAtRunTime()) return std::string(name) + " does not show";
    for (Control* c = control; c; c = c->Container()) {
        if (!c->Visible()) return c->Name() + " is hidden";
        if (!c->Enabled()) return c->Name() + " is disabled";
    }
    return control->Act(verb, argument);
}

std::string Surface::Header() const {
    std::string line =
        "Surface " + name_ + " " + std::to_string(width_) + "x" + std::to_string(height_);
    if (backColor_ != kDefaultColor) {
        char color[16];
        // Written as a Visual Basic hex literal: 0xFF gives "&H000000FF&".
        std::snprintf(color, sizeof color, "&H%08X&", static_cast<unsigned>(backColor_));
        line += std::string(" back ") + color;
    }
    return line;
}

// Renders the controls whose container is `container`, each followed at once by its own children.
void Surface::RenderChildren(const Control* container, std::vector<std::string>& lines,
                             int indent) const {
    for (const auto& control : controls_) {
        if (control->Container() != container) continue;
        control->Render(lines, indent);
        RenderChildren(control.get(), lines, indent + 2);
    }
}

std::string Surface::Render() const {
    std::vector<std::string> lines{Header()};
    RenderChildren(nullptr, lines, 2);
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

// ---- Form ----

Form::Form(std::string name, win::LONG clientWidth, win::LONG clientHeight)
    : Surface(std::move(name), clientWidth, clientHeight) {}

Form::~Form() {
    std::erase(tLoadedForms, this);
}

void Form::Load() {
    // loading_ stops a Load from inside Design or OnLoad from starting again. The form is marked
    // loaded and listed before its code runs, so that code sees it as loaded.
    if (loaded_ || loading_) return;
    loading_ = true;
    unloadedWhileLoading_ = false;
    loaded_ = true;
    tLoadedForms.push_back(this);
    try {
        Design();
        OnLoad();
    } catch (...) {
        loading_ = false;
        Unload();
        throw;
    }
    loading_ = false;
    // An Unload asked for during loading takes effect only now.
    if (unloadedWhileLoading_) {
        unloadedWhileLoading_ = false;
        Unload();
    }
}

void Form::Show(int mode) {
    Load();
    // The load may have unloaded the form again, in which case nothing is shown.
    if (!loaded_) return;
    visible_ = true;
    // A modeless Show returns at once. A modal Show runs the desktop on this form and stays modal
    // until that run returns.
    if (mode != vbModal) return;
    modal_ = true;
    TheDesktop().RunForm(*this);
    modal_ = false;
}

void Form::SetVisible(bool visible) {
    if (visible && !loaded_) Load();
    // A form becomes visible only if it is loaded after the possible Load.
    visible_ = visible && loaded_;
}

void Form::Unload() {
    if (!loaded_) return;
    if (loading_) {
        // Visual Basic finishes the load handling first; the form goes when it returns.
        unloadedWhileLoading_ = true;
        visible_ = false;
        return;
    }
    // OnUnload runs before the state is reset and the controls are removed, so the handler still
    // sees them.
    OnUnload();
    visible_ = false;
    loaded_ = false;
    focus_.clear();
    Clear();
    std::erase(tLoadedForms, this);
}

// Classic Windows metrics: a fixed frame of 3 pixels, a sizing frame of 4, a title bar of 19
// (16 for a tool window).
win::LONG Form::FrameTwips() const {
    // No border gives no frame; the two sizable styles give a 4-pixel frame, and the other styles
    // give 3 pixels.
    switch (borderStyle_) {
        case kNone:
            return 0;
        case kSizable:
        case kSizableToolWindow:
            return 4 * kTwipsPerPixel;
        default:
            return 3 * kTwipsPerPixel;
    }
}

win::LONG Form::CaptionTwips() const {
    // There is no title bar without a border, or when there is neither a caption nor a control
    // box.
    if (borderStyle_ == kNone || (caption_.empty() && !controlBox_)) return 0;
    bool tool = borderStyle_ == kFixedToolWindow || borderStyle_ == kSizableToolWindow;
    return (tool ? 16 : 19) * kTwipsPerPixel;
}

win::LONG Form::OuterWidth() const {
    return Width() + 2 * FrameTwips();
}
win::LONG Form::OuterHeight() const {
    // For example, a sizable form with a caption adds 2 × 4 + 19 = 27 pixels of twips to the
    // client height.
    return Height() + 2 * FrameTwips() + CaptionTwips();
}

std::string Form::Header() const {
    std::string line = "Form " + Name() + " " + QuoteText(caption_) + " at " +
                       std::to_string(left_) + "," + std::to_string(top_) + " client " +
                       std::to_string(Width()) + "x" + std::to_string(Height());
    if (!loaded_) {
        line += " unloaded";
    } else {
        line += visible_ ? (modal_ ? " modal" : " visible") : " hidden";
    }
    if (!focus_.empty()) line += " focus " + focus_;
    return line;
}

std::vector<Form*> LoadedForms() {
    // Returns a copy, so loads and unloads cannot disturb a caller's loop over it.
    return tLoadedForms;
}

void RunMessageLoop() {
    // Each pass rescans from the first loaded form and runs the first visible one; the loop ends
    // when no loaded form is visible. A form still visible when RunForm returns is run again.
    for (;;) {
        Form* next = nullptr;
        for (Form* form : tLoadedForms) {
            if (form->Visible()) {
                next = form;
                break;
            }
        }
        if (!next) return;
        TheDesktop().RunForm(*next);
    }
}

}  // namespace plat::ui
