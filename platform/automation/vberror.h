// Visual Basic's run-time errors: a number and a description, raised through the code that
// runs "with errors resumed" or up to the caller, as the system's Visual Basic code expects.
#pragma once

#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "platform/base/types.h"

namespace win::vb {

// Visual Basic's own error numbers that the platform raises.
inline constexpr LONG vbErrInvalidProcedureCall = 5;
inline constexpr LONG vbErrOverflow = 6;
inline constexpr LONG vbErrOutOfMemory = 7;
inline constexpr LONG vbErrSubscriptOutOfRange = 9;
inline constexpr LONG vbErrDivisionByZero = 11;
inline constexpr LONG vbErrTypeMismatch = 13;
inline constexpr LONG vbErrBadFileNameOrNumber = 52;
inline constexpr LONG vbErrFileNotFound = 53;
inline constexpr LONG vbErrPermissionDenied = 70;
inline constexpr LONG vbErrPathFileAccess = 75;
inline constexpr LONG vbErrPathNotFound = 76;
inline constexpr LONG vbErrObjectNotSet = 91;
inline constexpr LONG vbErrInvalidUseOfNull = 94;
inline constexpr LONG vbErrObjectRequired = 424;
inline constexpr LONG vbErrCantCreateObject = 429;
inline constexpr LONG vbErrNoAutomation = 430;
inline constexpr LONG vbErrMemberNotFound = 438;
inline constexpr LONG vbErrAutomation = 440;
inline constexpr LONG vbErrActionNotSupported = 445;
inline constexpr LONG vbErrArgumentNotOptional = 449;
inline constexpr LONG vbErrWrongArgumentCount = 450;

// Visual Basic's description of its own error numbers ("Type mismatch" for 13); for a number it
// does not know, "Application-defined or object-defined error".
std::string StandardDescription(LONG number);

// A run-time error on its way to the nearest region with errors resumed, or to the caller.
class Error : public std::exception {
  public:
    // An empty description takes the standard one of the number.
    explicit Error(LONG number, std::string description = {}, std::string source = {});
    LONG Number() const { return number_; }
    const std::string& Description() const { return description_; }
    const std::string& Source() const { return source_; }
    const char* what() const noexcept override { return description_.c_str(); }

  private:
    LONG number_;
    std::string description_;
    std::string source_;
};

// Err.Raise.
[[noreturn]] void Raise(LONG number, std::string description = {}, std::string source = {});

// The error a failed COM call becomes: Visual Basic's own numbers travel as 0x800A0000 | n and
// come back as n; the dispatch failures that Visual Basic knows become its numbers (438 for an
// unknown member, 450 for a wrong argument count, 13 for a type mismatch, 429 for a class that
// cannot be created); any other code is the error number itself (0x80041002 stays -2147217406).
// An empty description takes the system's text of the code, else "Automation error".
Error ErrorFromHresult(HRESULT hr, std::string description = {}, std::string source = {});
// The HRESULT an error travels as through a COM interface (the inverse of the above for
// Visual Basic's own numbers; a negative number is already an HRESULT).
HRESULT HresultFromError(LONG number);

// The Err object: the error state of this thread, as Visual Basic keeps one per thread.
struct ErrState {
    LONG Number = 0;
    std::string Description;
    std::string Source;

    void Clear() { *this = {}; }
    void Set(const Error& e) {
        Number = e.Number();
        Description = e.Description();
        Source = e.Source();
    }
    [[noreturn]] void Raise(LONG number, std::string source = {}, std::string description = {}) {
        vb::Raise(number, std::move(description), std::move(source));
    }
    explicit operator bool() const { return Number != 0; }
};
ErrState& Err();

// A region that runs with errors resumed (On Error Resume Next): it clears Err when it starts;
// each step that fails is cut short there, its error replaces any earlier one in Err, and the
// next step runs.
//
//     vb::ResumeNext onError;
//     onError([&] { count = CInt(value); });
//     if (vb::Err().Number != 0) ...
class ResumeNext {
  public:
    ResumeNext() { Err().Clear(); }
    ResumeNext(const ResumeNext&) = delete;
    ResumeNext& operator=(const ResumeNext&) = delete;

    // Runs one step; true when it ran to its end.
    template <class Step>
    bool operator()(Step&& step) {
        try {
            step();
            return true;
        } catch (const Error& e) {
            Err().Set(e);
        } catch (const std::bad_alloc&) {
            Err().Set(Error(vbErrOutOfMemory));
        }
        return false;
    }
    // Err of this thread, for reading where the code reads "Err.Number".
    LONG Number() const { return Err().Number; }
    const std::string& Description() const { return Err().Description; }
    void Clear() { Err().Clear(); }
};

}  // namespace win::vb
