// The automation value (VARIANT) as the system's Visual Basic code sees it: Empty, Null, numbers,
// Boolean, text, date, arrays, object references and by-reference slots. Texts are ANSI
// (Windows-1252) bytes. Visual Basic's conversions of these values are in vb.h.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/base/types.h"
#include "platform/com/unknown.h"

namespace win {

struct IDispatch;

using VARTYPE = std::uint16_t;
inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_NULL = 1;
inline constexpr VARTYPE VT_I2 = 2;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_R4 = 4;
inline constexpr VARTYPE VT_R8 = 5;
inline constexpr VARTYPE VT_DATE = 7;
inline constexpr VARTYPE VT_BSTR = 8;
inline constexpr VARTYPE VT_DISPATCH = 9;
inline constexpr VARTYPE VT_ERROR = 10;
inline constexpr VARTYPE VT_BOOL = 11;
inline constexpr VARTYPE VT_VARIANT = 12;
inline constexpr VARTYPE VT_UNKNOWN = 13;
inline constexpr VARTYPE VT_UI1 = 17;
inline constexpr VARTYPE VT_ARRAY = 0x2000;
inline constexpr VARTYPE VT_BYREF = 0x4000;

using VARIANT_BOOL = SHORT;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

using DATE = double;  // days since 30 December 1899, the time of day as the fraction
using SCODE = HRESULT;

class Variant;
using VARIANT = Variant;
using VARIANTARG = Variant;

// An array of automation values: one or more dimensions, each with a lower bound and a count.
// Visual Basic's arrays are zero-based and sized by their upper bound: Dim a(N) has N+1 slots.
// Elements are stored with the first index varying fastest, as SAFEARRAY stores them.
class SafeArray {
  public:
    struct Bound {
        LONG lower = 0;
        ULONG count = 0;
    };

    SafeArray() = default;
    // Zero-based, one dimension, slots 0..upperBound (no slot for an upper bound of -1).
    SafeArray(VARTYPE elementType, LONG upperBound);
    // Zero-based, one dimension per upper bound: ReDim a(rows, cols).
    SafeArray(VARTYPE elementType, std::initializer_list<LONG> upperBounds);
    SafeArray(VARTYPE elementType, std::vector<Bound> bounds);
    // A one-dimensional array of Byte (VT_UI1), as WMI gives a uint8[] property.
    static SafeArray FromBytes(const std::vector<BYTE>& bytes);
    // A one-dimensional Variant array of the given values, from slot 0.
    static SafeArray FromValues(std::vector<Variant> values);

    VARTYPE ElementType() const { return elementType_; }
    UINT Dimensions() const { return static_cast<UINT>(bounds_.size()); }
    // LBound and UBound of dimension `dim` (1-based, as in Visual Basic); error 9 outside.
    LONG LBound(UINT dim = 1) const;
    LONG UBound(UINT dim = 1) const;
    std::size_t Count() const;

    // The element at the given indices; Visual Basic's error 9 "Subscript out of range" when an
    // index lies outside its dimension or the number of indices is wrong.
    Variant& At(std::initializer_list<LONG> indices);
    const Variant& At(std::initializer_list<LONG> indices) const;
    Variant& operator[](LONG index) { return At({index}); }
    const Variant& operator[](LONG index) const { return At({index}); }

    // Every element in storage order.
    std::vector<Variant>& Items() { return items_; }
    const std::vector<Variant>& Items() const { return items_; }
    // The elements as bytes (each converted as CByte would).
    std::vector<BYTE> ToBytes() const;

  private:
    std::size_t Offset(const LONG* indices, std::size_t n) const;

    VARTYPE elementType_ = VT_VARIANT;
    std::vector<Bound> bounds_;
    std::vector<Variant> items_;
};

class Variant {
  public:
    struct NullTag {
        friend bool operator==(NullTag, NullTag) = default;
    };
    struct DateValue {
        DATE days = 0;
    };
    struct ErrorValue {
        SCODE scode = 0;
    };

    Variant() = default;  // Empty
    Variant(SHORT v) : v_(v) {}
    Variant(LONG v) : v_(v) {}  // an int literal is a Long; say SHORT{5} for an Integer
    Variant(float v) : v_(v) {}
    Variant(double v) : v_(v) {}
    Variant(bool v) : v_(v) {}
    Variant(BYTE v) : v_(v) {}
    Variant(std::string v) : v_(std::move(v)) {}
    Variant(std::string_view v) : v_(std::string(v)) {}
    Variant(const char* v) : v_(std::string(v)) {}
    Variant(SafeArray a);
    Variant(ComPtr<IDispatch> object);
    Variant(ComPtr<IUnknown> object);

    static Variant Null() { return Variant(NullTag{}); }
    static Variant Date(DATE days) { return Variant(DateValue{days}); }
    static Variant Error(SCODE scode) { return Variant(ErrorValue{scode}); }
    // The value for an optional argument left out: VT_ERROR with DISP_E_PARAMNOTFOUND.
    static Variant Missing();
    // Nothing: an object reference to no object (VT_DISPATCH, null).
    static Variant Nothing();
    // A by-reference slot: the callee reads and writes `target`, which must outlive the call.
    static Variant Ref(Variant& target) { return Variant(RefSlot{&target}); }

    Variant(const Variant& o);
    Variant(Variant&& o) noexcept = default;
    Variant& operator=(const Variant& o);
    Variant& operator=(Variant&& o) noexcept;
    ~Variant();

    // VT_* of the value; arrays give VT_ARRAY | element type, slots VT_BYREF | VT_VARIANT.
    VARTYPE Type() const;
    bool IsEmpty() const { return Deref().v_.index() == 0; }
    bool IsNull() const { return Deref().v_.index() == 1; }
    bool IsArray() const { return (Deref().Type() & VT_ARRAY) != 0; }
    bool IsObject() const;  // VT_DISPATCH or VT_UNKNOWN, also Nothing
    bool IsByRef() const { return std::holds_alternative<RefSlot>(v_); }
    // Numeric in Visual Basic's sense: the integer and real types, Boolean, Byte, Date, Empty.
    bool IsNumericType() const;

    // What a by-reference slot refers to (itself for any other value).
    Variant& Deref();
    const Variant& Deref() const;

    // Direct access; the value must hold that type (checked: a wrong type is error 13).
    SHORT AsI2() const;
    LONG AsI4() const;
    float AsR4() const;
    double AsR8() const;
    bool AsBool() const;
    BYTE AsUI1() const;
    DATE AsDate() const;
    SCODE AsError() const;
    const std::string& AsString() const;
    std::string& AsString();
    const SafeArray& AsArray() const;
    SafeArray& AsArray();
    // The object, or null for Nothing; error 13 for a value that is not an object.
    ComPtr<IDispatch> AsDispatch() const;
    ComPtr<IUnknown> AsUnknown() const;

    // Structural equality for tests: same type and value (objects by identity).
    friend bool operator==(const Variant& a, const Variant& b);

  private:
    struct ArrayBox {
        std::unique_ptr<SafeArray> array;
    };
    struct RefSlot {
        Variant* target;
    };
    // An object reference; IDispatch is held through its IUnknown base so that this header
    // does not need the dispatch interface complete.
    struct Object {
        ComPtr<IUnknown> p;
        bool dispatch = false;
    };
    explicit Variant(NullTag t) : v_(t) {}
    explicit Variant(DateValue d) : v_(d) {}
    explicit Variant(ErrorValue e) : v_(e) {}
    explicit Variant(RefSlot r) : v_(r) {}

    // The order of alternatives is relied upon by IsEmpty/IsNull (0 and 1).
    std::variant<std::monostate, NullTag, SHORT, LONG, float, double, bool, BYTE, std::string,
                 DateValue, ErrorValue, ArrayBox, Object, RefSlot>
        v_;
};

// Defined once Variant is complete: clang instantiates the vector's members where they are used.
inline std::size_t SafeArray::Count() const { return items_.size(); }

}  // namespace win
