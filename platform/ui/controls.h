// Headless models of forms and their controls. A surface (a form, or a control's own area)
// holds child controls with positions and sizes in twips, relative to their container (the
// surface or a frame). Each kind says how a user acts on it and how it looks as text, so that
// further kinds (tree view, list view, grid) are added as subclasses of Control.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/base/types.h"

namespace plat::ui {

inline constexpr win::LONG kTwipsPerPixel = 15;
// A colour value as Visual Basic writes it (&H00BBGGRR&); -1 is the kind's default.
inline constexpr win::LONG kDefaultColor = -1;
constexpr win::LONG Rgb(int red, int green, int blue) {
    return static_cast<win::LONG>(red | (green << 8) | (blue << 16));
}

struct Rect {
    win::LONG left = 0;
    win::LONG top = 0;
    win::LONG width = 0;
    win::LONG height = 0;
};

struct Font {
    std::string name;  // "" is the container's font
    double size = 0;   // points
    int charset = 0;
    int weight = 400;
};

// The screen in twips.
struct ScreenSize {
    win::LONG width = 0;
    win::LONG height = 0;
};
// This machine's screen: [screen] width and height in pixels in machine.ini, else 1024 x 768.
ScreenSize Screen();

class Surface;

class Control {
  public:
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    virtual ~Control();

    const std::string& Name() const { return name_; }
    virtual std::string_view Kind() const = 0;
    // The frame the control sits on; null when it sits on the surface itself.
    Control* Container() const { return container_; }

    const Rect& Bounds() const { return bounds_; }
    void Move(const Rect& bounds) { bounds_ = bounds; }
    bool Visible() const { return visible_; }
    void SetVisible(bool visible) { visible_ = visible; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    int TabIndex() const { return tabIndex_; }
    void SetTabIndex(int index) { tabIndex_ = index; }
    win::LONG BackColor() const { return backColor_; }
    void SetBackColor(win::LONG color) { backColor_ = color; }
    const Font& GetFont() const { return font_; }
    void SetFont(Font font) { font_ = std::move(font); }
    // False for a control that never shows (an invisible-at-run-time control).
    virtual bool ShowsAtRunTime() const { return true; }

    // A user's action on the control ("click", "check 1" ...): "" when done, else the reason
    // it was refused. The surface has already checked that the user can reach the control.
    virtual std::string Act(std::string_view verb, std::string_view argument);
    // The control as text lines, `indent` blanks in (UTF-8).
    virtual void Render(std::vector<std::string>& lines, int indent) const;

  protected:
    Control(std::string name, Rect bounds);
    // The kind's own part of its line: caption, value, text.
    virtual std::string Describe() const { return {}; }

  private:
    friend class Surface;
    std::string name_;
    Rect bounds_;
    Control* container_ = nullptr;
    bool visible_ = true;
    bool enabled_ = true;
    int tabIndex_ = 0;
    win::LONG backColor_ = kDefaultColor;
    Font font_;
};

// A text as surfaces show it: ANSI in, UTF-8 out; CR, LF, tab, quote and backslash escaped as
// \r, \n, \t, \" and \\, so that every text reads back unambiguously and stays on its line.
std::string EscapeText(std::string_view ansi);
// The same in quotes: "Caption".
std::string QuoteText(std::string_view ansi);

class Label : public Control {
  public:
    Label(std::string name, Rect bounds) : Control(std::move(name), bounds) {}
    std::string_view Kind() const override { return "Label"; }
    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string caption) { caption_ = std::move(caption); }
    int Alignment() const { return alignment_; }  // 0 left, 1 right, 2 centre
    void SetAlignment(int alignment) { alignment_ = alignment; }

  protected:
    std::string Describe() const override;

  private:
    std::string caption_;
    int alignment_ = 0;
};

class Button : public Control {
  public:
    Button(std::string name, Rect bounds) : Control(std::move(name), bounds) {}
    std::string_view Kind() const override { return "Button"; }
    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string caption) { caption_ = std::move(caption); }
    void OnClick(std::function<void()> handler) { onClick_ = std::move(handler); }
    void Click();  // runs the click handler, as pressing the button does
    std::string Act(std::string_view verb, std::string_view argument) override;
    // The form's default button: Enter presses it unless another button has the focus.
    bool Default() const { return default_; }
    void SetDefault(bool isDefault) { default_ = isDefault; }

  protected:
    std::string Describe() const override;

  private:
    std::string caption_;
    std::function<void()> onClick_;
    bool default_ = false;
};

class CheckBox : public Control {
  public:
    static constexpr int kUnchecked = 0;
    static constexpr int kChecked = 1;
    static constexpr int kGrayed = 2;

    CheckBox(std::string name, Rect bounds) : Control(std::move(name), bounds) {}
    std::string_view Kind() const override { return "CheckBox"; }
    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string caption) { caption_ = std::move(caption); }
    int Value() const { return value_; }
    // Setting a different value raises the click event, as Visual Basic's check box does.
    void SetValue(int value);
    void OnClick(std::function<void()> handler) { onClick_ = std::move(handler); }
    // "click" toggles; "check 0|1|2" sets the value.
    std::string Act(std::string_view verb, std::string_view argument) override;

  protected:
    std::string Describe() const override;

  private:
    std::string caption_;
    int value_ = kUnchecked;
    std::function<void()> onClick_;
};

class TextBox : public Control {
  public:
    TextBox(std::string name, Rect bounds) : Control(std::move(name), bounds) {}
    std::string_view Kind() const override { return "TextBox"; }
    const std::string& Text() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }
    bool MultiLine() const { return multiLine_; }
    void SetMultiLine(bool multiLine) { multiLine_ = multiLine; }
    // A locked box refuses the user's typing; code can still set its text.
    bool Locked() const { return locked_; }
    void SetLocked(bool locked) { locked_ = locked; }
    // "type TEXT" replaces the text ("\n" in TEXT is a line break in a multi-line box).
    std::string Act(std::string_view verb, std::string_view argument) override;

  protected:
    std::string Describe() const override;

  private:
    std::string text_;
    bool multiLine_ = false;
    bool locked_ = false;
};

// A frame groups the controls placed on it; they move and hide with it.
class Frame : public Control {
  public:
    Frame(std::string name, Rect bounds) : Control(std::move(name), bounds) {}
    std::string_view Kind() const override { return "Frame"; }
    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string caption) { caption_ = std::move(caption); }

  protected:
    std::string Describe() const override;

  private:
    std::string caption_;
};

class Surface {
  public:
    Surface(std::string name, win::LONG width, win::LONG height);
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    virtual ~Surface();

    const std::string& Name() const { return name_; }
    win::LONG Width() const { return width_; }  // the area inside the borders, twips
    win::LONG Height() const { return height_; }
    void Resize(win::LONG width, win::LONG height);
    win::LONG BackColor() const { return backColor_; }
    void SetBackColor(win::LONG color) { backColor_ = color; }

    // Adds a control of kind T on the surface itself (Add) or on a frame of it (AddOn); the
    // further arguments go to T's constructor. Names are unique without regard to case
    // (std::invalid_argument).
    template <class T, class... Args>
    T& Add(std::string name, Rect bounds, Args&&... args) {
        return Place<T>(nullptr, std::move(name), bounds, std::forward<Args>(args)...);
    }
    template <class T, class... Args>
    T& AddOn(Control& container, std::string name, Rect bounds, Args&&... args) {
        return Place<T>(&container, std::move(name), bounds, std::forward<Args>(args)...);
    }
    // By name, without regard to case; null when there is none.
    Control* Find(std::string_view name) const;
    template <class T>
    T* FindAs(std::string_view name) const {
        return dynamic_cast<T*>(Find(name));
    }
    // In the order they were added.
    std::vector<Control*> Controls() const;
    // Removes every control (in the reverse order of their adding).
    void Clear();

    // A user's action on a control: refused when the control is missing, does not show, or
    // it or a frame it sits on is hidden or disabled. "" when done, else the reason.
    std::string Act(std::string_view control, std::string_view verb, std::string_view argument);
    // The surface and its controls as text (UTF-8), one line each; controls on a frame are
    // indented below it.
    std::string Render() const;
    // The controls' lines alone, `indent` blanks in.
    void RenderControls(std::vector<std::string>& lines, int indent) const {
        RenderChildren(nullptr, lines, indent);
    }

  protected:
    virtual std::string Header() const;
    void SetName(std::string name) { name_ = std::move(name); }

  private:
    template <class T, class... Args>
    T& Place(Control* container, std::string name, Rect bounds, Args&&... args) {
        static_assert(std::is_base_of_v<Control, T>);
        auto control = std::make_unique<T>(std::move(name), bounds, std::forward<Args>(args)...);
        T& added = *control;
        Adopt(std::move(control), container);
        return added;
    }
    void Adopt(std::unique_ptr<Control> control, Control* container);
    void RenderChildren(const Control* container, std::vector<std::string>& lines,
                        int indent) const;

    std::string name_;
    win::LONG width_;
    win::LONG height_;
    win::LONG backColor_ = kDefaultColor;
    std::vector<std::unique_ptr<Control>> controls_;
};

inline constexpr int vbModeless = 0;
inline constexpr int vbModal = 1;

// A form: a window with a border and a title bar around its surface. Load builds its controls
// (Design) and runs its load handling (OnLoad); Unload runs OnUnload and destroys the
// controls, so that the next Load builds them anew from the design.
class Form : public Surface {
  public:
    // Border styles.
    static constexpr int kNone = 0;
    static constexpr int kFixedSingle = 1;
    static constexpr int kSizable = 2;
    static constexpr int kFixedDialog = 3;
    static constexpr int kFixedToolWindow = 4;
    static constexpr int kSizableToolWindow = 5;

    Form(std::string name, win::LONG clientWidth, win::LONG clientHeight);
    ~Form() override;

    void Load();
    // Loads when needed and shows; vbModal returns after the user has closed the form and it
    // is unloaded.
    void Show(int mode = vbModeless);
    void Hide() { visible_ = false; }
    // Also from the form's own handlers (an Unload in OnLoad ends the load).
    void Unload();
    bool Loaded() const { return loaded_; }
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    bool Modal() const { return modal_; }

    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string caption) { caption_ = std::move(caption); }
    int BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(int style) { borderStyle_ = style; }
    bool ControlBox() const { return controlBox_; }
    void SetControlBox(bool on) { controlBox_ = on; }
    bool MinButton() const { return minButton_; }
    void SetMinButton(bool on) { minButton_ = on; }
    bool MaxButton() const { return maxButton_; }
    void SetMaxButton(bool on) { maxButton_ = on; }
    bool ShowInTaskbar() const { return showInTaskbar_; }
    void SetShowInTaskbar(bool on) { showInTaskbar_ = on; }

    // The window's outer place and size in twips (border and title bar included), as Visual
    // Basic's Left, Top, Width and Height give them.
    win::LONG Left() const { return left_; }
    win::LONG Top() const { return top_; }
    win::LONG OuterWidth() const;
    win::LONG OuterHeight() const;
    void MoveTo(win::LONG left, win::LONG top) {
        left_ = left;
        top_ = top;
    }

    // The control that has the focus ("" when none).
    const std::string& ActiveControl() const { return focus_; }
    void SetFocusTo(std::string_view control) { focus_ = control; }

  protected:
    virtual void Design() {}
    virtual void OnLoad() {}
    virtual void OnUnload() {}
    std::string Header() const override;

  private:
    win::LONG FrameTwips() const;
    win::LONG CaptionTwips() const;

    std::string caption_;
    int borderStyle_ = kSizable;
    bool controlBox_ = true;
    bool minButton_ = true;
    bool maxButton_ = true;
    bool showInTaskbar_ = true;
    win::LONG left_ = 0;
    win::LONG top_ = 0;
    bool loaded_ = false;
    bool loading_ = false;
    bool visible_ = false;
    bool modal_ = false;
    bool unloadedWhileLoading_ = false;
    std::string focus_;
};

// The forms loaded on this thread, in the order they were loaded.
std::vector<Form*> LoadedForms();
// A program's message loop: lets the desktop act on each loaded, visible form of this thread
// until none is left. Returns when no loaded form is visible.
void RunMessageLoop();

}  // namespace plat::ui
