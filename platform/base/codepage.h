// The ANSI code page of the simulated machines: Windows-1252. System code deals in ANSI bytes;
// machine files and the terminal are UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace win {

// UTF-8 to Windows-1252; a character the code page lacks becomes '?', as WideCharToMultiByte
// does with the default character. Malformed UTF-8 bytes also become '?'.
std::string Utf8ToAnsi(std::string_view utf8);
// Windows-1252 to UTF-8; the five undefined bytes map to their C1 control points.
std::string AnsiToUtf8(std::string_view ansi);

// Windows-1252 to UTF-16 code units and back (unmappable units become '?').
std::u16string AnsiToWide(std::string_view ansi);
std::string WideToAnsi(std::u16string_view wide);
std::u16string Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::u16string_view wide);

// Letter case in the ANSI code page, as CharUpperA does for Windows-1252.
char AnsiUpper(char c);
char AnsiLower(char c);
std::string AnsiUpper(std::string_view text);
std::string AnsiLower(std::string_view text);

}  // namespace win
