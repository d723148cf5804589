// Window handles and messages: the part of Windows' windowing that the system's code calls on
// directly. Controls that Windows would give a window own one (plat::ui::Window); the system's
// code can replace and call its window procedure, read and set its scroll bars and send it
// messages. Window procedures are named by 32-bit values, as Visual Basic's AddressOf gives
// them, so that code written for 32-bit Windows keeps its types.
#pragma once

#include <functional>

#include "platform/base/types.h"
#include "platform/ui/msgbox.h"

namespace win {

using WPARAM = UINT;
using LPARAM = LONG;
using LRESULT = LONG;
using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

inline constexpr int GWL_WNDPROC = -4;
inline constexpr int GWL_USERDATA = -21;

inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;

inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;
inline constexpr int SB_LINEUP = 0;
inline constexpr int SB_LINEDOWN = 1;
inline constexpr int SB_PAGEUP = 2;
inline constexpr int SB_PAGEDOWN = 3;
inline constexpr int SB_THUMBPOSITION = 4;
inline constexpr int SB_THUMBTRACK = 5;
inline constexpr int SB_TOP = 6;
inline constexpr int SB_BOTTOM = 7;
inline constexpr int SB_ENDSCROLL = 8;

inline constexpr UINT SIF_RANGE = 0x01;
inline constexpr UINT SIF_PAGE = 0x02;
inline constexpr UINT SIF_POS = 0x04;
inline constexpr UINT SIF_DISABLENOSCROLL = 0x08;
inline constexpr UINT SIF_TRACKPOS = 0x10;
inline constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

inline constexpr WORD MK_LBUTTON = 0x01;
inline constexpr WORD MK_RBUTTON = 0x02;
inline constexpr WORD MK_SHIFT = 0x04;
inline constexpr WORD MK_CONTROL = 0x08;
inline constexpr WORD MK_MBUTTON = 0x10;
inline constexpr int WHEEL_DELTA = 120;

inline constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;

struct SCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
};
static_assert(sizeof(SCROLLINFO) == 28);

constexpr WORD LOWORD(DWORD value) {
    return static_cast<WORD>(value & 0xFFFF);
}
constexpr WORD HIWORD(DWORD value) {
    return static_cast<WORD>((value >> 16) & 0xFFFF);
}
constexpr WPARAM MAKEWPARAM(WORD low, WORD high) {
    return static_cast<WPARAM>(low) | (static_cast<WPARAM>(high) << 16);
}
constexpr LPARAM MAKELPARAM(WORD low, WORD high) {
    return static_cast<LPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}
constexpr SHORT GET_WHEEL_DELTA_WPARAM(WPARAM wParam) {
    return static_cast<SHORT>(HIWORD(wParam));
}

// Visual Basic's AddressOf: the 32-bit value that names a window procedure (the same value for
// the same procedure), never 0.
LONG AddressOf(WNDPROC procedure);

// GWL_WNDPROC: replaces the window procedure with the one `value` names and returns the value of
// the one it replaced; GWL_USERDATA: the window's own 32-bit value. 0 with
// ERROR_INVALID_WINDOW_HANDLE for a window that does not exist (or was destroyed), and for an
// index this stand-in does not keep.
LONG SetWindowLongA(HWND window, int index, LONG value);
LONG GetWindowLongA(HWND window, int index);
// Calls the procedure that `procedure` names; 0 when it names none.
LRESULT CallWindowProcA(LONG procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window's current procedure and returns its result; 0 for no window.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Does nothing and returns 0, as Windows' default handling of the messages kept here.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL IsWindow(HWND window);
BOOL DestroyWindow(HWND window);

// FALSE when the window does not exist, the bar is not SB_HORZ or SB_VERT, cbSize is not that
// of SCROLLINFO, or the window shows no such scroll bar (its range fits its page). Fills the
// fields that fMask names.
BOOL GetScrollInfo(HWND window, int bar, SCROLLINFO* info);
// Sets the fields fMask names and keeps the position inside the range; the bar shows while
// the range is larger than the page. Returns the new position (0 for no window).
int SetScrollInfo(HWND window, int bar, const SCROLLINFO* info, BOOL redraw);

}  // namespace win

namespace plat::ui {

// The handling a control gives the messages of its window (its window class's procedure).
using MessageHandler =
    std::function<win::LRESULT(win::UINT message, win::WPARAM wParam, win::LPARAM lParam)>;

// A window of the process, owned by the control that Windows would give a window (a grid).
class Window {
  public:
    explicit Window(MessageHandler handler = {});
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    win::HWND Handle() const { return handle_; }

  private:
    win::HWND handle_;
};

// Windows' own handling of a scroll message on a window's bar: moves the position by a line, a
// page, to an end or to the given thumb position, within the range. True when it moved.
bool ApplyScroll(win::HWND window, int bar, int code, int thumbPosition = 0);

// A turn of the mouse wheel as Windows delivers it: WM_MOUSEWHEEL with the keys held in the low
// word and the turn (120 a notch, positive away from the user) in the high word.
win::LRESULT SendWheel(win::HWND window, int delta, win::WORD keys = 0);

}  // namespace plat::ui
