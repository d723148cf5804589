/*
 * Implements Visual Basic's value conversions, comparisons, text functions and date arithmetic
 * over Variant. Every numeric conversion goes through NumberOf, which follows by-reference slots,
 * maps Empty to 0 and True to -1, reads text with ParseNumber, and raises 94 for Null and 13 for
 * any other value it cannot convert. The integer conversions then round half to even and check
 * their range. Dates are days since 1899-12-30, which lies kDay0 days from 1970-01-01;
 * CivilFromDays and DaysFromCivil convert them to and from calendar dates. Failures reach callers
 * as vb::Error exceptions thrown by Raise.
 */
#include "platform/automation/vb.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/base/winpath.h"

namespace win::vb {
namespace {

// Raise throws, so these helpers never return, and the switch cases that call them need no break
// or return.
[[noreturn]] void Mismatch() {
    Raise(vbErrTypeMismatch);
}
[[noreturn]] void NullUse() {
    Raise(vbErrInvalidUseOfNull);
}
[[noreturn]] void Overflow() {
    Raise(vbErrOverflow);
}

// Only spaces and tabs count as blanks, so a line break left in the text makes ParseNumber reject
// it.
std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Visual Basic reads a text as a number with blanks around it, a sign, thousands separators,
// decimals and an exponent, or as "&H" / "&O" literals, whose four-digit (eight-digit) forms
// are Integer (Long) bit patterns: "&HFFFF" is -1.
std::optional<double> ParseNumber(std::string_view text) {
    std::string_view s = TrimBlanks(text);
    // The prefix must be followed by at least one character: "&H" alone falls through to the
    // decimal reader, which finds no digits and rejects it.
    if (s.size() > 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h' || s[1] == 'O' || s[1] == 'o')) {
        int base = (s[1] == 'H' || s[1] == 'h') ? 16 : 8;
        std::uint64_t v = 0;
        auto [end, ec] = std::from_chars(s.data() + 2, s.data() + s.size(), v, base);
        // Anything but a complete run of digits in the base, or a value above 32 bits, is not a
        // number.
        if (ec != std::errc() || end != s.data() + s.size() || v > 0xFFFFFFFFull)
            return std::nullopt;
        // Up to 0xFFFF the value is an Integer bit pattern, and above that a Long one: "&HFFFF"
        // gives -1, "&H8000" gives -32768, "&H10000" stays 65536 and "&HFFFFFFFF" gives -1.
        if (v <= 0xFFFF) return static_cast<double>(static_cast<SHORT>(static_cast<WORD>(v)));
        return static_cast<double>(static_cast<LONG>(static_cast<DWORD>(v)));
    }
    // The decimal form is copied into `clean` without separators so that from_chars can read it:
    // "-1,234.5" becomes "-1234.5".
    std::string clean;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) clean += s[i++];
    bool digits = false, point = false;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9') {
            clean += c;
            digits = true;
        } else if (c == ',' && !point && digits) {
            continue;
        } else if (c == '.' && !point) {
            clean += c;
            point = true;
        } else {
            break;
        }
    }
    if (!digits) return std::nullopt;
    // Visual Basic also accepts D for the exponent, so it is rewritten as e, the only exponent
    // letter from_chars reads.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        clean += 'e';
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) clean += s[i++];
        bool expDigits = false;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
            clean += s[i];
            expDigits = true;
        }
        if (!expDigits) return std::nullopt;
    }
    // Any character left after the number, as in "12abc", rejects the whole text.
    if (i != s.size()) return std::nullopt;
    double v = 0;
    const char* first = clean.data();
    // from_chars does not accept a leading plus sign, so the plus is skipped here; a minus sign
    // stays.
    if (*first == '+') ++first;
    auto [end, ec] = std::from_chars(first, clean.data() + clean.size(), v);
    // A magnitude beyond Double, such as "1E400", raises 6 instead of counting as not a number.
    // IsNumeric relies on this to call such text numeric.
    if (ec == std::errc::result_out_of_range) Overflow();
    if (ec != std::errc() || end != clean.data() + clean.size()) return std::nullopt;
    return v;
}

// The value as a double for the numeric conversions; text is read, others raise.
double NumberOf(const Variant& value) {
    const Variant& v = value.Deref();
    switch (v.Type()) {
        case VT_EMPTY:
            return 0;
        case VT_NULL:
            NullUse();
        case VT_I2:
            return v.AsI2();
        case VT_I4:
            return v.AsI4();
        case VT_R4:
            return v.AsR4();
        case VT_R8:
            return v.AsR8();
        case VT_BOOL:
            // True is -1, as in Visual Basic, so CInt(True) is -1 and CByte(True) raises 6.
            return v.AsBool() ? -1 : 0;
        case VT_UI1:
            return v.AsUI1();
        case VT_DATE:
            return v.AsDate();
        case VT_BSTR: {
            if (auto n = ParseNumber(v.AsString())) return *n;
            Mismatch();
        }
        default:
            Mismatch();
    }
}

// std::nearbyint rounds in the current floating-point mode. In the default round-to-nearest mode,
// ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
double RoundHalfEven(double x) {
    return std::nearbyint(x);
}

template <class T>
T ToInteger(const Variant& v) {
    double r = RoundHalfEven(NumberOf(v));
    // The negated test also sends NaN to Overflow, because every comparison with NaN is false. The
    // range is checked after rounding: CInt(32767.4) is 32767, CInt(32767.5) rounds to 32768 and
    // raises 6, and CByte(-0.4) rounds to zero and passes.
    if (!(r >= static_cast<double>(std::numeric_limits<T>::min()) &&
          r <= static_cast<double>(std::numeric_limits<T>::max())))
        Overflow();
    return static_cast<T>(r);
}

std::string RealText(double x, int digits) {
    // Zero is handled first so that a negative zero prints as "0" rather than "-0".
    if (x == 0) return "0";
    char buf[40];
    // %G drops trailing zeros and uses exponent form once the exponent reaches the precision: 1E15
    // with 15 digits gives "1E+15", while 123456789012345 prints in full.
    std::snprintf(buf, sizeof buf, "%.*G", digits, x);
    return buf;
}

// Moves the epoch to 0000-03-01 so that the leap day falls last in each year, then splits the
// count into 400-year eras of 146097 days, a year of the era, a day of the year and a March-based
// month. For z = 0: era 4, day of era 135080, year of era 369, day of year 306 and March-based
// month 10, which become 1 January 1970.
void CivilFromDays(std::int64_t z, int& y, unsigned& m, unsigned& d) {
    // Days since 1970-01-01 to a proleptic Gregorian date.
    z += 719468;
    std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    auto doe = static_cast<unsigned>(z - era * 146097);
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t yy = static_cast<std::int64_t>(yoe) + era * 400;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(yy + (m <= 2));
}

// Inverse of CivilFromDays: January and February count as the last months of the previous year.
// DaysFromCivil(1970, 1, 1) is 0, and DaysFromCivil(1899, 12, 30) equals kDay0.
std::int64_t DaysFromCivil(int y, unsigned m, unsigned d) {
    y -= m <= 2;
    std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    auto yoe = static_cast<unsigned>(y - era * 400);
    unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

constexpr std::int64_t kDay0 = -25569;  // 1899-12-30 in days since 1970-01-01

// The date part is shown unless the value is a pure time of day, and the time part unless the time
// is midnight. 0 gives "12/30/1899", 0.5 gives "12:00:00 PM" and 1.25 gives "12/31/1899 6:00:00
// AM". For a negative value, the fraction is read as a positive time on the truncated day.
std::string DateText(DATE value) {
    double whole = std::trunc(value);
    double frac = std::fabs(value - whole);
    auto seconds = static_cast<long>(std::llround(frac * 86400.0));
    // A fraction just under one can round to 86400 seconds; it is held at 11:59:59 PM so that the
    // hour does not wrap to a false 12:00:00 PM.
    if (seconds >= 86400) seconds = 86399;
    std::string out;
    char buf[64];
    if (whole != 0 || seconds == 0) {
        int y;
        unsigned m, d;
        CivilFromDays(kDay0 + static_cast<std::int64_t>(whole), y, m, d);
        std::snprintf(buf, sizeof buf, "%u/%u/%d", m, d, y);
        out = buf;
    }
    if (seconds != 0) {
        long h = seconds / 3600, mi = seconds / 60 % 60, s = seconds % 60;
        std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld %s", h % 12 == 0 ? 12 : h % 12, mi, s,
                      h < 12 ? "AM" : "PM");
        if (!out.empty()) out += ' ';
        out += buf;
    }
    return out;
}

}  // namespace

std::string CStr(const Variant& value) {
    const Variant& v = value.Deref();
    switch (v.Type()) {
        case VT_EMPTY:
            return {};
        case VT_NULL:
            NullUse();
        case VT_I2:
            return std::to_string(v.AsI2());
        case VT_I4:
            return std::to_string(v.AsI4());
        case VT_UI1:
            return std::to_string(v.AsUI1());
        case VT_R4:
            // A Single is widened to double before printing, and 7 digits hide the extra binary
            // digits that the widening shows: 0.1f prints as "0.1".
            return RealText(v.AsR4(), 7);
        case VT_R8:
            return RealText(v.AsR8(), 15);
        case VT_BOOL:
            return v.AsBool() ? "True" : "False";
        case VT_BSTR:
            return v.AsString();
        case VT_DATE:
            return DateText(v.AsDate());
        case VT_ERROR:
            return "Error " + std::to_string(v.AsError());
        default:
            Mismatch();
    }
}

SHORT CInt(const Variant& v) {
    return ToInteger<SHORT>(v);
}
LONG CLng(const Variant& v) {
    return ToInteger<LONG>(v);
}
BYTE CByte(const Variant& v) {
    return ToInteger<BYTE>(v);
}
double CDbl(const Variant& v) {
    return NumberOf(v);
}

// Only the magnitude is checked against the largest float; a value within range is narrowed
// without error even when precision is lost.
float CSng(const Variant& v) {
    double d = NumberOf(v);
    if (std::fabs(d) > std::numeric_limits<float>::max()) Overflow();
    return static_cast<float>(d);
}

// Text is first matched against the words True and False, so " true " is True. Any other text is
// read as a number: "0" is False and "abc" raises 13.
bool CBool(const Variant& value) {
    const Variant& v = value.Deref();
    if (v.Type() == VT_BSTR) {
        std::string_view s = TrimBlanks(v.AsString());
        if (EqualsNoCase(s, "True")) return true;
        if (EqualsNoCase(s, "False")) return false;
    }
    return NumberOf(v) != 0;
}

bool IsNumeric(const Variant& value) {
    const Variant& v = value.Deref();
    // Empty, Boolean and Date count as numeric, as well as the integer and real types.
    if (v.IsNumericType()) return true;
    if (v.Type() == VT_BSTR) {
        try {
            return ParseNumber(v.AsString()).has_value();
        } catch (const Error&) {
            return true;  // a number too large for a Double is still a number
        }
    }
    return false;
}

namespace {
int Sign(double d) {
    return d < 0 ? -1 : d > 0 ? 1 : 0;
}
int TextOrder(std::string_view a, std::string_view b) {
    int c = a.compare(b);  // char_traits<char> compares as unsigned char
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}
}  // namespace

// The rules are tried in order: Null first, then text against text or Empty, then text against a
// numeric type, which ranks the text higher. Only after that are both values read as numbers. So
// Compare("10", 9) is 1 whatever the digits, Compare(Empty, "") is 0, Compare(True, 0) is -1, and
// a text against an error value or an object reaches NumberOf and raises 13.
std::optional<int> Compare(const Variant& x, const Variant& y) {
    const Variant& a = x.Deref();
    const Variant& b = y.Deref();
    if (a.IsNull() || b.IsNull()) return std::nullopt;
    bool aText = a.Type() == VT_BSTR, bText = b.Type() == VT_BSTR;
    if (aText && bText) return TextOrder(a.AsString(), b.AsString());
    if (aText && b.IsEmpty()) return TextOrder(a.AsString(), "");
    if (bText && a.IsEmpty()) return TextOrder("", b.AsString());
    if (aText && b.IsNumericType()) return 1;
    if (bText && a.IsNumericType()) return -1;
    return Sign(NumberOf(a) - NumberOf(b));
}

// Unlike the two-Variant form, text is read as a number here: Compare("10", 9.0) is 1 by value,
// and Compare("x", 1.0) raises 13.
std::optional<int> Compare(const Variant& x, double number) {
    const Variant& a = x.Deref();
    if (a.IsNull()) return std::nullopt;
    return Sign(NumberOf(a) - number);
}

// Numbers become text first, so Compare(10, "9") is -1, because "1" sorts before "9".
std::optional<int> Compare(const Variant& x, std::string_view text) {
    const Variant& a = x.Deref();
    if (a.IsNull()) return std::nullopt;
    return TextOrder(CStr(a), text);
}

// Null on either side gives false, as does an unequal comparison. Errors from Compare, such as 13
// for an object, still propagate.
bool Equals(const Variant& a, const Variant& b) {
    auto c = Compare(a, b);
    return c && *c == 0;
}

LONG InStr(std::string_view text, std::string_view find) {
    return InStr(1, text, find);
}

// The search starts at byte start - 1. A start past the end gives 0 even for an empty find;
// otherwise an empty find returns start itself. InStr(2, "abcabc", "c") searches from index 1,
// finds index 2 and returns 3.
LONG InStr(LONG start, std::string_view text, std::string_view find) {
    if (start < 1) Raise(vbErrInvalidProcedureCall);
    auto from = static_cast<std::size_t>(start - 1);
    if (text.empty() || from >= text.size()) return 0;
    if (find.empty()) return start;
    auto at = text.find(find, from);
    return at == std::string_view::npos ? 0 : static_cast<LONG>(at + 1);
}

LONG Len(std::string_view text) {
    return static_cast<LONG>(text.size());
}

// Only the text from start on is kept, so Replace("aXbXc", "X", "-", 3) returns "b-c". Each search
// resumes after the previous match, so inserted text is never searched again and matches never
// overlap: "aa" in "aaa" is replaced once.
std::string Replace(std::string_view text, std::string_view find, std::string_view with, LONG start,
                    LONG count) {
    if (start < 1 || count < -1) Raise(vbErrInvalidProcedureCall);
    auto from = static_cast<std::size_t>(start - 1);
    if (from >= text.size()) return {};
    std::string_view rest = text.substr(from);
    if (find.empty() || count == 0) return std::string(rest);
    std::string out;
    std::size_t pos = 0;
    for (LONG done = 0; count == -1 || done < count; ++done) {
        auto at = rest.find(find, pos);
        if (at == std::string_view::npos) break;
        out.append(rest.substr(pos, at - pos));
        out.append(with);
        pos = at + find.size();
    }
    out.append(rest.substr(pos));
    return out;
}

DATE DateSerial(int year, int month, int day) {
    // Month overflow carries into the year, as DateSerial(2004, 13, 1) is 1/1/2005.
    int m0 = month - 1;
    // Floor division keeps months below 1 correct: month 0 gives m0 = -1, so the year drops by one
    // and the month becomes 12, and DateSerial(2004, 0, 1) is 1 December 2003.
    int y = year + (m0 >= 0 ? m0 / 12 : (m0 - 11) / 12);
    int m = ((m0 % 12) + 12) % 12 + 1;
    // The day is added as an offset from the first of the month, so day 0 is the last day of the
    // previous month and day 32 runs into the next. Subtracting kDay0 turns days since 1970 into
    // days since 1899-12-30.
    return static_cast<DATE>(DaysFromCivil(y, static_cast<unsigned>(m), 1) - kDay0 + (day - 1));
}

// The parts are not normalised: TimeSerial(25, 0, 0) is 25/24, more than one day, and negative
// parts give a negative fraction.
DATE TimeSerial(int hour, int minute, int second) {
    return (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

}  // namespace win::vb
