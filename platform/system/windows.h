// The top-level windows of a machine: the windows of programs running there that another
// program can find (a browser showing the console). The machine folder declares them in
// machine.ini [windows], top of the Z order first, one a line:
//   normal = Title     minimized = Title     maximized = Title     hidden = Title
// Restoring a window and bringing it to the front are recorded in the journal ("window").
#pragma once

#include "platform/base/types.h"
#include "platform/system/system.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/window.h"

namespace win {

using WNDENUMPROC = BOOL (*)(HWND window, LPARAM lParam);

inline constexpr WORD SW_SHOWMINIMIZED = 2;
inline constexpr WORD SW_MINIMIZE = 6;

// Calls `proc` for each top-level window until it returns FALSE; returns FALSE then, or when
// the machine's windows cannot be read, else TRUE.
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam);
// The title cut to `maxCount` - 1 characters (ANSI); its length, 0 for no window.
int GetWindowTextA(HWND window, char* text, int maxCount);
BOOL IsIconic(HWND window);
// SW_RESTORE, SW_SHOWNORMAL, SW_SHOWMAXIMIZED, SW_MINIMIZE and SW_HIDE change the window's
// state for this process and are recorded. Returns whether the window was visible before.
BOOL ShowWindow(HWND window, int command);
BOOL SetForegroundWindow(HWND window);

}  // namespace win

namespace plat::windows {

// Tests: how often this process has enumerated the top-level windows.
int EnumerationCount();

}  // namespace plat::windows
