// Process creation flags that CreateProcess (system.h) accepts. Windows' numbers; the
// stand-in has no consoles or windows to make, so the flags change nothing it does.
#pragma once

#include "platform/base/types.h"

namespace win {

inline constexpr DWORD CREATE_NEW_CONSOLE = 0x00000010;
inline constexpr DWORD NORMAL_PRIORITY_CLASS = 0x00000020;
inline constexpr DWORD CREATE_NO_WINDOW = 0x08000000;

}  // namespace win
