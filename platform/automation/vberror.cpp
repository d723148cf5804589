/*
 * Turns Visual Basic error numbers into vb::Error exceptions with their standard descriptions, and
 * converts between those numbers and HRESULTs. ErrorFromHresult gives the low word of a code in
 * the Visual Basic facility and maps common dispatch and class-creation failures to Visual Basic
 * numbers. Any other code becomes the number itself, with a system text. HresultFromError packs
 * numbers back into the facility, and Err gives each thread its own error state.
 */
#include "platform/automation/vberror.h"

#include <cstdint>

#include "platform/automation/dispatch.h"
#include "platform/base/errors.h"

namespace win::vb {
namespace {

// A Visual Basic error number with its standard description. kDescriptions is searched linearly,
// so order does not matter, and a number not listed gets the generic text.
struct Known {
    LONG number;
    const char* text;
};

constexpr Known kDescriptions[] = {
    {3, "Return without GoSub"},
    {5, "Invalid procedure call or argument"},
    {6, "Overflow"},
    {7, "Out of memory"},
    {9, "Subscript out of range"},
    {10, "This array is fixed or temporarily locked"},
    {11, "Division by zero"},
    {13, "Type mismatch"},
    {28, "Out of stack space"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {54, "Bad file mode"},
    {55, "File already open"},
    {57, "Device I/O error"},
    {58, "File already exists"},
    {61, "Disk full"},
    {62, "Input past end of file"},
    {67, "Too many files"},
    {68, "Device unavailable"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {75, "Path/File access error"},
    {76, "Path not found"},
    {91, "Object variable or With block variable not set"},
    {92, "For loop not initialized"},
    {94, "Invalid use of Null"},
    {424, "Object required"},
    {429, "ActiveX component can't create object"},
    {430, "Class does not support Automation or does not support expected interface"},
    {438, "Object doesn't support this property or method"},
    {440, "Automation error"},
    {445, "Object doesn't support this action"},
    {449, "Argument not optional"},
    {450, "Wrong number of arguments or invalid property assignment"},
    {462, "The remote server machine does not exist or is unavailable"},
};

// The system's own texts of the codes an automation error commonly carries.
struct KnownHresult {
    HRESULT hr;
    const char* text;
};

const KnownHresult kSystemTexts[] = {
    {E_FAIL, "Unspecified error"},
    {E_NOTIMPL, "Not implemented"},
    {E_ACCESSDENIED, "Access is denied."},
    {E_UNEXPECTED, "Catastrophic failure"},
    {E_POINTER, "Invalid pointer"},
    {E_HANDLE, "Invalid handle"},
    {E_ABORT, "Operation aborted"},
    {RPC_E_CHANGED_MODE, "Cannot change thread mode after it is set."},
    {CO_E_NOTINITIALIZED, "CoInitialize has not been called."},
};

// HRESULTs whose high word is 0x800A carry a Visual Basic error number in their low word:
// 0x800A000D is error 13.
constexpr std::uint32_t kVbFacility = 0x800A0000u;

}  // namespace

std::string StandardDescription(LONG number) {
    for (const auto& k : kDescriptions)
        if (k.number == number) return k.text;
    return "Application-defined or object-defined error";
}

// An empty description is replaced by the standard text of the number: Error(13) reads "Type
// mismatch", and a number outside the table reads "Application-defined or object-defined error".
Error::Error(LONG number, std::string description, std::string source)
    : number_(number),
      description_(description.empty() ? StandardDescription(number) : std::move(description)),
      source_(std::move(source)) {}

void Raise(LONG number, std::string description, std::string source) {
    throw Error(number, std::move(description), std::move(source));
}

Error ErrorFromHresult(HRESULT hr, std::string description, std::string source) {
    auto bits = static_cast<std::uint32_t>(hr);
    // Already a Visual Basic error: the low 16 bits become the number, and an empty description
    // then takes the standard text.
    if ((bits & 0xFFFF0000u) == kVbFacility)
        return Error(static_cast<LONG>(bits & 0xFFFFu), std::move(description), std::move(source));
    LONG mapped = 0;
    if (hr == DISP_E_MEMBERNOTFOUND || hr == DISP_E_UNKNOWNNAME)
        mapped = vbErrMemberNotFound;
    else if (hr == DISP_E_BADPARAMCOUNT)
        mapped = vbErrWrongArgumentCount;
    else if (hr == DISP_E_TYPEMISMATCH)
        mapped = vbErrTypeMismatch;
    else if (hr == DISP_E_OVERFLOW)
        mapped = vbErrOverflow;
    else if (hr == DISP_E_BADINDEX)
        mapped = vbErrSubscriptOutOfRange;
    else if (hr == DISP_E_PARAMNOTOPTIONAL)
        mapped = vbErrArgumentNotOptional;
    else if (hr == E_OUTOFMEMORY)
        mapped = vbErrOutOfMemory;
    else if (hr == E_INVALIDARG)
        mapped = vbErrInvalidProcedureCall;
    else if (hr == E_NOINTERFACE)
        mapped = vbErrNoAutomation;
    else if (hr == REGDB_E_CLASSNOTREG || hr == CO_E_CLASSSTRING || hr == CO_E_DLLNOTFOUND ||
             hr == CO_E_ERRORINDLL || hr == CLASS_E_CLASSNOTAVAILABLE)
        mapped = vbErrCantCreateObject;
    // A mapped code drops the HRESULT; an empty description then comes from the Visual Basic
    // table, not from the system texts.
    if (mapped) return Error(mapped, std::move(description), std::move(source));
    // An unmapped code keeps the HRESULT itself as the number, which is negative as a LONG. Its
    // description falls back to the system text for the codes listed, or to "Automation error".
    if (description.empty()) {
        description = "Automation error";
        for (const auto& k : kSystemTexts)
            if (k.hr == hr) description = k.text;
    }
    return Error(hr, std::move(description), std::move(source));
}

HRESULT HresultFromError(LONG number) {
    // Zero and negative numbers are already HRESULTs and pass through unchanged, as do numbers
    // above 0xFFFF, which do not fit the low word. 13 becomes 0x800A000D, which ErrorFromHresult
    // turns back into 13.
    if (number <= 0) return number;
    if (number <= 0xFFFF) return MakeHresult(kVbFacility | static_cast<std::uint32_t>(number));
    return number;
}

ErrState& Err() {
    // thread_local gives each thread its own state, created on that thread's first call, so one
    // thread never sees another thread's error.
    thread_local ErrState state;
    return state;
}

}  // namespace win::vb
