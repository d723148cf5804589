/*
 * Wheel scrolling for grid windows. HookGridWheel swaps the window's procedure for GridWheelProc
 * and stores the one SetWindowLongA returns in gScroll's map, keyed by window. GridWheelProc turns
 * each wheel message into one WM_VSCROLL line and then forwards every message to that stored
 * procedure. UnhookGridWheel puts the stored procedure back and drops the entry, so a window can
 * be hooked again afterwards.
 */
#include "views/common/grid_scroll.h"

#include <map>

#include "platform/ui/module_state.h"

namespace kal::views {

namespace {

// KeptGridProc of each hooked window of this thread.
struct GridScrollState {
    std::map<win::HWND, win::LONG> keptGridProcs;
};

plat::ui::ModuleState<GridScrollState> gScroll;

}  // namespace

std::int16_t HookGridWheel(win::HWND hWnd) {
    auto& kept = gScroll->keptGridProcs;
    win::LONG own = win::AddressOf(&GridWheelProc);
    // Either sign of an earlier hook refuses this one, since storing GridWheelProc as its own
    // previous procedure would make it forward to itself.
    if (kept.count(hWnd) || win::GetWindowLongA(hWnd, win::GWL_WNDPROC) == own) return kVbFalse;
    win::LONG previous = win::SetWindowLongA(hWnd, win::GWL_WNDPROC, own);
    // SetWindowLongA gives 0 for a handle with no window, so nothing is stored for it.
    if (previous == 0) return kVbFalse;
    kept[hWnd] = previous;
    return kVbTrue;
}

std::int16_t UnhookGridWheel(win::HWND hWnd) {
    auto& kept = gScroll->keptGridProcs;
    auto it = kept.find(hWnd);
    if (it == kept.end()) return kVbTrue;
    // On failure the entry stays, so GridWheelProc still forwards to it and a later unhook can try
    // again.
    if (win::SetWindowLongA(hWnd, win::GWL_WNDPROC, it->second) == 0) return kVbFalse;
    kept.erase(it);
    return kVbTrue;
}

win::LRESULT GridWheelProc(win::HWND hWnd, win::UINT message, win::WPARAM wParam,
                           win::LPARAM lParam) {
    if (message == win::WM_MOUSEWHEEL) {
        // Only the sign of the delta is used: 120, 240 or even -1 all give exactly one line.
        std::int32_t delta = HiWord(static_cast<std::int32_t>(wParam));
        win::SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = win::SIF_ALL;  // range, page, position and track position: 23
        // GetScrollInfo fails when the window shows no vertical bar, so a grid whose rows all fit
        // gets no scroll message.
        if (win::GetScrollInfo(hWnd, win::SB_VERT, &info) != 0) {
            win::SendMessageA(hWnd, win::WM_VSCROLL, delta > 0 ? win::SB_LINEUP : win::SB_LINEDOWN,
                              0);
        }
    }
    auto& kept = gScroll->keptGridProcs;
    auto it = kept.find(hWnd);
    // A window with no stored procedure falls back to the default procedure.
    if (it == kept.end()) return win::DefWindowProcA(hWnd, message, wParam, lParam);
    return win::CallWindowProcA(it->second, hWnd, message, wParam, lParam);
}

}  // namespace kal::views
