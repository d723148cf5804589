// The ANSI code page of the simulated machines follows the user's language: Windows-1252, or
// Windows-932 for Japanese (1041). System code deals in ANSI bytes; machine files and the terminal
// are UTF-8. The conversions are glibc's iconv.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/types.h"

namespace win {

// The code page the conversions use now: the thread's machine's, else the local machine's.
UINT AnsiCodePage();
// The ANSI code page of a user language: 932 for 1041, 1252 for every other.
UINT AnsiCodePageOf(UINT language);

// UTF-8 to the ANSI code page; a character the code page lacks becomes '?', as
// WideCharToMultiByte does with the default character. Malformed UTF-8 bytes also become '?'.
std::string Utf8ToAnsi(std::string_view utf8);
// The ANSI code page to UTF-8; Windows-1252's five undefined bytes map to their C1 control
// points, a Windows-932 byte pair that is no character to U+30FB.
std::string AnsiToUtf8(std::string_view ansi);

// The ANSI code page to UTF-16 code units and back (unmappable units become '?').
std::u16string AnsiToWide(std::string_view ansi);
std::string WideToAnsi(std::u16string_view wide);
std::u16string Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::u16string_view wide);

// Letter case in the ANSI code page, as CharUpperA does (double-byte characters unchanged).
char AnsiUpper(char c);
char AnsiLower(char c);
std::string AnsiUpper(std::string_view text);
std::string AnsiLower(std::string_view text);

}  // namespace win

namespace plat {

// Set by the machine facility: the local machine's code page (0: not known yet), and the code
// page of the machine a thread works for (0: the local one); returns the thread's previous one.
void SetLocalCodePage(win::UINT codePage);
win::UINT SetThreadCodePage(win::UINT codePage);

}  // namespace plat
