/*
 * Provides a slice of the Win32 window API in-process. One registry, guarded by a mutex, maps each
 * handle to a record that holds the control's handler, the procedure value, user data and two
 * scroll bars. Procedure values are not code addresses: AddressOf registers a function and returns
 * kFirstProcedure plus its index times the step, and ProcedureOf reverses that, so SetWindowLongA
 * and CallWindowProcA can swap and chain procedures. SendMessageA reads the current procedure
 * under the lock and calls it after releasing the lock. A message reaches the control's handler
 * through ClassProcedure unless a replaced procedure stands in between. Scroll calls keep each
 * bar's position clamped to its range.
 */
#include "platform/ui/window.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "platform/system/system.h"

namespace {

using win::HWND;
using win::LONG;
using win::LPARAM;
using win::LRESULT;
using win::UINT;
using win::WPARAM;

// Procedure values look like code addresses of a 32-bit process.
constexpr LONG kFirstProcedure = 0x00401000;
// The step separates procedure values: the value for index 1 is 0x00401010.
constexpr LONG kProcedureStep = 0x10;
constexpr HWND kFirstWindow = 0x00010010;
constexpr HWND kWindowStep = 4;

// A scroll bar's range, page, position and track position.
struct ScrollBar {
    int min = 0;
    int max = 0;
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;
    // Shown only when the range is larger than the page. With 0..19 and a page of 20, the range is
    // 20, so the bar is hidden; with 0..29 and a page of 10, it is shown.
    bool Shown() const {
        long long range = static_cast<long long>(max) - min + 1;
        return range > static_cast<long long>(page) && max > min;
    }
    // The highest position that still fills a page, never below min: 29 - 10 + 1 = 20. A zero page
    // counts as 1.
    int LastPosition() const {
        long long last = static_cast<long long>(max) - std::max<long long>(page, 1) + 1;
        return static_cast<int>(std::max<long long>(last, min));
    }
    void Clamp() { pos = std::clamp(pos, min, LastPosition()); }
};

struct WindowRecord {
    plat::ui::MessageHandler handler;
    LONG procedure = 0;
    LONG userData = 0;
    ScrollBar bars[2];
};

// Handles come from `next`, which only increases, so a destroyed handle is not handed out again.
// `procedures` is indexed by the position that AddressOf encodes.
struct Windows {
    std::mutex mutex;
    std::map<HWND, WindowRecord> windows;
    HWND next = kFirstWindow;
    std::vector<win::WNDPROC> procedures;
};

// Never destroyed: a control's window may go with module state after the statics have gone.
Windows& State() {
    static auto* state = new Windows;
    return *state;
}

// Declared first so that ClassProcedureValue can take its address.
LRESULT ClassProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

LONG ClassProcedureValue() {
    return win::AddressOf(&ClassProcedure);
}

// Every window's own procedure: the owning control's handling.
LRESULT ClassProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The handler is copied under the lock and called after it is released. The handler may call
    // back into functions that lock the same non-recursive mutex.
    plat::ui::MessageHandler handler;
    {
        auto& s = State();
        std::lock_guard lock(s.mutex);
        auto it = s.windows.find(window);
        // A message for a handle that no longer exists is answered with 0.
        if (it == s.windows.end()) return 0;
        handler = it->second.handler;
    }
    return handler ? handler(message, wParam, lParam)
                   : win::DefWindowProcA(window, message, wParam, lParam);
}

win::WNDPROC ProcedureOf(LONG value) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // Values below the first procedure value or off the step grid resolve to no procedure.
    if (value < kFirstProcedure || (value - kFirstProcedure) % kProcedureStep != 0) return nullptr;
    auto index = static_cast<std::size_t>((value - kFirstProcedure) / kProcedureStep);
    return index < s.procedures.size() ? s.procedures[index] : nullptr;
}

bool ValidBar(int bar) {
    return bar == win::SB_HORZ || bar == win::SB_VERT;
}

}  // namespace

namespace win {

// A function that is already registered gets its old value back. A new one is appended, and the
// index taken before the push equals its new position.
LONG AddressOf(WNDPROC procedure) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    auto it = std::find(s.procedures.begin(), s.procedures.end(), procedure);
    auto index = static_cast<LONG>(it - s.procedures.begin());
    if (it == s.procedures.end()) s.procedures.push_back(procedure);
    return kFirstProcedure + index * kProcedureStep;
}

}  // namespace win

namespace {

// The window's 32-bit value at `index`, read and optionally replaced under the lock; 0 with
// ERROR_INVALID_WINDOW_HANDLE for no window or an index not kept.
LONG WindowLong(HWND window, int index, const LONG* replacement) {
    auto& s = State();
    std::unique_lock lock(s.mutex);
    auto it = s.windows.find(window);
    if (it == s.windows.end() || (index != win::GWL_WNDPROC && index != win::GWL_USERDATA)) {
        lock.unlock();
        win::SetLastError(win::ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LONG& slot = index == win::GWL_WNDPROC ? it->second.procedure : it->second.userData;
    LONG previous = slot;
    // The previous value is returned whether or not it is replaced.
    if (replacement) slot = *replacement;
    return previous;
}

}  // namespace

namespace win {

LONG SetWindowLongA(HWND window, int index, LONG value) {
    return WindowLong(window, index, &value);
}

LONG GetWindowLongA(HWND window, int index) {
    return WindowLong(window, index, nullptr);
}

LRESULT CallWindowProcA(LONG procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A value that resolves to no procedure makes the call return 0.
    WNDPROC target = ProcedureOf(procedure);
    return target ? target(window, message, wParam, lParam) : 0;
}

LRESULT CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam,
                        LPARAM lParam) {
    return procedure ? procedure(window, message, wParam, lParam) : 0;
}

// The procedure is read under the lock and called outside it, so a replaced procedure receives the
// message first.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LONG procedure = 0;
    {
        auto& s = State();
        std::lock_guard lock(s.mutex);
        auto it = s.windows.find(window);
        if (it == s.windows.end()) return 0;
        procedure = it->second.procedure;
    }
    return CallWindowProcA(procedure, window, message, wParam, lParam);
}

// Answers 0 to every message.
LRESULT DefWindowProcA(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

BOOL IsWindow(HWND window) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return s.windows.count(window) ? TRUE : FALSE;
}

BOOL DestroyWindow(HWND window) {
    auto& s = State();
    std::unique_lock lock(s.mutex);
    // Erasing the record is all destruction does. Later calls on the handle fail as they do for
    // one that was never made.
    if (s.windows.erase(window) == 0) {
        lock.unlock();
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL GetScrollInfo(HWND window, int bar, SCROLLINFO* info) {
    // cbSize must match exactly. A hidden bar also gives FALSE and leaves the fields untouched.
    if (!info || info->cbSize != sizeof(SCROLLINFO) || !ValidBar(bar)) return FALSE;
    auto& s = State();
    std::lock_guard lock(s.mutex);
    auto it = s.windows.find(window);
    if (it == s.windows.end()) return FALSE;
    const ScrollBar& b = it->second.bars[bar];
    if (!b.Shown()) return FALSE;
    if (info->fMask & SIF_RANGE) {
        info->nMin = b.min;
        info->nMax = b.max;
    }
    if (info->fMask & SIF_PAGE) info->nPage = b.page;
    if (info->fMask & SIF_POS) info->nPos = b.pos;
    if (info->fMask & SIF_TRACKPOS) info->nTrackPos = b.trackPos;
    return TRUE;
}

// Returns the new position after clamping. The track position follows the position.
int SetScrollInfo(HWND window, int bar, const SCROLLINFO* info, BOOL) {
    if (!info || !ValidBar(bar)) return 0;
    auto& s = State();
    std::lock_guard lock(s.mutex);
    auto it = s.windows.find(window);
    if (it == s.windows.end()) return 0;
    ScrollBar& b = it->second.bars[bar];
    if (info->fMask & SIF_RANGE) {
        b.min = info->nMin;
        b.max = info->nMax;
    }
    if (info->fMask & SIF_PAGE) b.page = info->nPage;
    if (info->fMask & SIF_POS) b.pos = info->nPos;
    b.Clamp();
    b.trackPos = b.pos;
    return b.pos;
}

}  // namespace win

namespace plat::ui {

Window::Window(MessageHandler handler) {
    // The value is taken before this function locks, because AddressOf locks the same mutex.
    LONG procedure = ClassProcedureValue();
    auto& s = State();
    std::lock_guard lock(s.mutex);
    handle_ = s.next;
    s.next += kWindowStep;
    WindowRecord record;
    record.handler = std::move(handler);
    record.procedure = procedure;
    s.windows.emplace(handle_, std::move(record));
}

// Removes the record even if a replaced procedure is still set on the window.
Window::~Window() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.windows.erase(handle_);
}

bool ApplyScroll(win::HWND window, int bar, int code, int thumbPosition) {
    if (!ValidBar(bar)) return false;
    auto& s = State();
    std::lock_guard lock(s.mutex);
    auto it = s.windows.find(window);
    if (it == s.windows.end()) return false;
    ScrollBar& b = it->second.bars[bar];
    // A zero page makes page up and page down move by one.
    int page = static_cast<int>(std::max<UINT>(b.page, 1));
    int before = b.pos;
    switch (code) {
        case win::SB_LINEUP:
            b.pos -= 1;
            break;
        case win::SB_LINEDOWN:
            b.pos += 1;
            break;
        case win::SB_PAGEUP:
            b.pos -= page;
            break;
        case win::SB_PAGEDOWN:
            b.pos += page;
            break;
        case win::SB_THUMBPOSITION:
        case win::SB_THUMBTRACK:
            b.pos = thumbPosition;
            break;
        case win::SB_TOP:
            b.pos = b.min;
            break;
        case win::SB_BOTTOM:
            // The position is set to max here; Clamp then brings it down to the last full-page
            // position.
            b.pos = b.max;
            break;
        // Unknown codes change nothing and return false.
        default:
            return false;
    }
    b.Clamp();
    b.trackPos = b.pos;
    // Returns whether the position actually moved, so a clamped move at either end gives false.
    return b.pos != before;
}

// `delta & 0xFFFF` keeps the low 16 bits: -120 becomes 0xFF88, which reads back as -120 when taken
// as signed.
win::LRESULT SendWheel(win::HWND window, int delta, win::WORD keys) {
    return win::SendMessageA(window, win::WM_MOUSEWHEEL,
                             win::MAKEWPARAM(keys, static_cast<win::WORD>(delta & 0xFFFF)), 0);
}

}  // namespace plat::ui
