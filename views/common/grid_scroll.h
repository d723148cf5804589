// Mouse-wheel scrolling of a grid: the grid's window is subclassed so that each wheel message
// scrolls one line, then goes on to the grid's own procedure. The replaced procedure is kept per
// window, so that several grids of one thread (two views on one page) each keep their own.
#pragma once

#include <cstdint>

#include "platform/ui/window.h"

namespace kal::views {

inline constexpr std::int16_t kVbTrue = -1;
inline constexpr std::int16_t kVbFalse = 0;

// The high and low words of a 32-bit signed value, as division and remainder by 65536 give them
// (truncated toward zero, the remainder with the value's sign).
constexpr std::int32_t HiWord(std::int32_t value) {
    return value / 65536;
}
constexpr std::int32_t LoWord(std::int32_t value) {
    return value % 65536;
}

// Replaces the window's procedure with GridWheelProc and keeps the one it replaced. True (-1)
// when hooked; False (0) when the window does not exist, or is hooked already (a second hook
// would make GridWheelProc call itself).
std::int16_t HookGridWheel(win::HWND hWnd);
// Puts the kept procedure back. True when done or when the window was not hooked; False, with
// the procedure still kept, when the window refused it.
std::int16_t UnhookGridWheel(win::HWND hWnd);
// The hooked window's procedure: a wheel message sends one line of vertical scrolling (up for a
// turn away from the user) when the window shows a vertical bar; every message then goes to the
// kept procedure.
win::LRESULT GridWheelProc(win::HWND hWnd, win::UINT message, win::WPARAM wParam,
                           win::LPARAM lParam);

}  // namespace kal::views
