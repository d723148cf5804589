// Visual Basic's conversions and text functions over automation values, where the system's code
// relies on their exact rules. Failures raise vb::Error with Visual Basic's numbers: 13 "Type
// mismatch", 6 "Overflow", 94 "Invalid use of Null".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/automation/variant.h"
#include "platform/automation/vberror.h"

namespace win::vb {

// CStr: Empty gives "", Boolean "True"/"False", numbers their shortest text (15 significant
// digits for Double, 7 for Single, "1E+15" beyond), a date "5/6/2004 7:08:09 AM", an error value
// "Error 5". Null raises 94, an array or an object 13.
std::string CStr(const Variant& v);

// Integer conversions round half to even (CInt(2.5) = 2, CInt(3.5) = 4) and raise 6 outside
// their range; text is read as a number (leading and trailing blanks, sign, decimals, exponent,
// "&H" and "&O") or raises 13; Empty is 0, True is -1; Null raises 94.
SHORT CInt(const Variant& v);  // -32768 .. 32767
LONG CLng(const Variant& v);   // -2147483648 .. 2147483647
BYTE CByte(const Variant& v);  // 0 .. 255
float CSng(const Variant& v);
double CDbl(const Variant& v);
// Numbers: non-zero is True; text: "True"/"False" in any case or a number; else 13.
bool CBool(const Variant& v);

// IsNumeric: a number, Boolean, Empty, or text that reads as a number.
bool IsNumeric(const Variant& v);

// Comparison as Visual Basic's "=" and "<" compare two Variants: nullopt when either is Null
// (the comparison is Null, so an If takes its Else branch); numbers numerically; texts by their
// bytes (Option Compare Binary); Empty as 0 beside a number and "" beside a text; a number is
// less than a text.
std::optional<int> Compare(const Variant& a, const Variant& b);
// A Variant against a typed number (a literal, an Integer variable): a text is read as a number
// and compared numerically, or raises 13.
std::optional<int> Compare(const Variant& a, double number);
// A Variant against a typed text: a number is turned into its text (CStr) and compared by bytes.
std::optional<int> Compare(const Variant& a, std::string_view text);
inline std::optional<int> Compare(const Variant& a, const char* text) {
    return Compare(a, std::string_view(text));
}
// a = b, with Null giving False.
bool Equals(const Variant& a, const Variant& b);

// InStr([start, ]text, find): the 1-based position of `find` in `text` from `start`, 0 when it
// is not there; an empty `find` gives `start` (0 when `start` lies beyond the text); a start
// below 1 raises 5.
LONG InStr(std::string_view text, std::string_view find);
LONG InStr(LONG start, std::string_view text, std::string_view find);
// Len of a text.
LONG Len(std::string_view text);
// Replace(text, find, with[, start[, count]]): the text from `start` on (the part before it is
// dropped, as Visual Basic does) with up to `count` occurrences replaced (-1 for all); an empty
// `find` changes nothing.
std::string Replace(std::string_view text, std::string_view find, std::string_view with,
                    LONG start = 1, LONG count = -1);

// A Date (VT_DATE) from its parts, and its parts back; no range checks beyond DATE's own.
DATE DateSerial(int year, int month, int day);
DATE TimeSerial(int hour, int minute, int second);

}  // namespace win::vb
