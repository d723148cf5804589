/*
 * Maps Win32 error codes and HRESULTs to Windows' message texts through two fixed tables, and
 * builds the printed forms from those texts. HresultDescription looks an HRESULT up directly, then
 * falls back to the Win32 table for a code of the 0x8007xxxx form. HresultMessage puts the hex
 * code in front of that text, and ErrorMessage falls back to "Error N" when the table has no text.
 */
#include "platform/base/errors.h"

#include <cstdint>
#include <cstdio>

namespace win {

namespace {

// One table row: the code as its unsigned 32-bit pattern, so negative HRESULTs compare by their
// bits, and a static text.
struct CodeText {
    std::uint32_t code;
    const char* text;
};

// The system's message texts of the codes the platform gives, as Windows words them.
constexpr CodeText kWin32Texts[] = {
    {0, "The operation completed successfully."},
    {1, "Incorrect function."},
    {2, "The system cannot find the file specified."},
    {3, "The system cannot find the path specified."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough memory resources are available to process this command."},
    {11, "An attempt was made to load a program with an incorrect format."},
    {13, "The data is invalid."},
    {21, "The device is not ready."},
    {32, "The process cannot access the file because it is being used by another process."},
    {50, "The request is not supported."},
    {53, "The network path was not found."},
    {80, "The file exists."},
    {87, "The parameter is incorrect."},
    {122, "The data area passed to a system call is too small."},
    {123, "The filename, directory name, or volume label syntax is incorrect."},
    {126, "The specified module could not be found."},
    {127, "The specified procedure could not be found."},
    {183, "Cannot create a file when that file already exists."},
    {234, "More data is available."},
    {259, "No more data is available."},
    {1009, "The configuration registry database is corrupt."},
    {1010, "The configuration registry key is invalid."},
    {1011, "The configuration registry key could not be opened."},
    {1012, "The configuration registry key could not be read."},
    {1013, "The configuration registry key could not be written."},
    {1018, "Illegal operation attempted on a registry key that has been marked for deletion."},
    {1060, "The specified service does not exist as an installed service."},
    {1073, "The specified service already exists."},
    {1223, "The operation was canceled by the user."},
    {1722, "The RPC server is unavailable."},
};

// Keyed by the HRESULT's bit pattern, so 0x80004005 matches the value E_FAIL holds as a negative
// int.
constexpr CodeText kHresultTexts[] = {
    {0x00000000, "The operation completed successfully."},
    {0x00000001, "The operation completed with a false result."},
    {0x80004001, "Not implemented"},
    {0x80004002, "No such interface supported"},
    {0x80004003, "Invalid pointer"},
    {0x80004004, "Operation aborted"},
    {0x80004005, "Unspecified error"},
    {0x8000FFFF, "Catastrophic failure"},
    {0x80010106, "Cannot change thread mode after it is set."},
    {0x80040110, "Class does not support aggregation (or class object is remote)"},
    {0x80040111, "ClassFactory cannot supply requested class"},
    {0x80040150, "Could not read key from registry"},
    {0x80040151, "Could not write key to registry"},
    {0x80040154, "Class not registered"},
    {0x8004018D, "DLL for class not found"},
    {0x80040200, "The server could not register its type library"},
    {0x80040201, "The server could not register its classes"},
    {0x800401F0, "CoInitialize has not been called."},
    {0x800401F3, "Invalid class string"},
    {0x800401F9, "Error in the DLL"},
    {0x80041001, "Generic failure"},
    {0x80041002, "Not found"},
    {0x80041003, "Access denied"},
    {0x80041004, "Provider failure"},
    {0x80041005, "Type mismatch"},
    {0x80041006, "Out of memory"},
    {0x80041008, "Invalid parameter"},
    {0x8004100C, "Not supported"},
    {0x8004100E, "Invalid namespace"},
    {0x8004100F, "Invalid object"},
    {0x80041010, "Invalid class"},
    {0x80041011, "Provider not found"},
    {0x80041012, "Invalid provider registration"},
    {0x80041013, "Provider load failure"},
    {0x80041017, "Invalid query"},
    {0x80041018, "Invalid query type"},
    {0x80041019, "Already exists"},
    {0x8004101D, "Unexpected error"},
    {0x80041021, "Invalid syntax"},
    {0x80041024, "Provider not capable"},
    {0x8004102E, "Invalid method"},
    {0x8004102F, "Invalid method parameters"},
    {0x8004103A, "Invalid object path"},
};

// A linear search where the first match wins; nullptr when the code is absent, which callers turn
// into an empty string or a fallback.
template <std::size_t N>
const char* Find(const CodeText (&table)[N], std::uint32_t code) {
    for (const auto& entry : table) {
        if (entry.code == code) return entry.text;
    }
    return nullptr;
}

}  // namespace

std::string HresultText(HRESULT hr) {
    char buf[16];
    // The cast to unsigned makes a failing HRESULT print as eight hex digits, e.g. E_FAIL as
    // 0x80004005 rather than as a negative number; 16 bytes hold those 10 characters and the
    // terminator.
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
    return buf;
}

std::string ErrorText(LONG code) {
    // A negative code becomes a large unsigned value that the Win32 table never holds, so the
    // result is "".
    const char* text = Find(kWin32Texts, static_cast<std::uint32_t>(code));
    return text ? text : "";
}

std::string HresultDescription(HRESULT hr) {
    auto bits = static_cast<std::uint32_t>(hr);
    // Direct HRESULT entries are checked first, so a code listed there wins over the Win32
    // fallback.
    if (const char* text = Find(kHresultTexts, bits)) return text;
    // A Win32 error wrapped the way HRESULT_FROM_WIN32 wraps it: 0x80070005 keeps its low 16 bits,
    // 5, and gives "Access is denied."
    if ((bits & 0xFFFF0000u) == 0x80070000u) return ErrorText(static_cast<LONG>(bits & 0xFFFFu));
    return {};
}

std::string HresultMessage(HRESULT hr) {
    std::string description = HresultDescription(hr);
    // E.g. 0x80040154 gives "0x80040154 Class not registered"; 0x80041234, which neither table
    // holds, gives just "0x80041234".
    return description.empty() ? HresultText(hr) : HresultText(hr) + " " + description;
}

std::string ErrorMessage(LONG code) {
    std::string text = ErrorText(code);
    // E.g. code 1234 is not in the table and gives "Error 1234".
    return text.empty() ? "Error " + std::to_string(code) : text;
}

}  // namespace win
