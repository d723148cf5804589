/*
 * Pins down the Visual Basic runtime helpers: text and numeric conversions with their rounding and
 * range errors, and variant comparison. It also covers InStr and Replace, error handling in a
 * Resume Next region, the mapping between HRESULTs and error numbers, zero-based safe arrays and
 * by-reference variants. Failures are checked through the number carried by a thrown vb::Error.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "platform/automation/vb.h"

namespace {

using namespace win;

// The Visual Basic error that `f` raises, or 0.
LONG ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const vb::Error& e) {
        return e.Number();
    }
    return 0;
}

TEST(CStr, TextOfEachKindOfValue) {
    // DateSerial and TimeSerial values add into one DATE. The cases show that a value with both
    // parts prints in full, one with no time prints only the date, and a time alone prints without
    // a date.
    DATE when = vb::DateSerial(2004, 5, 6) + vb::TimeSerial(7, 8, 9);
    // Numbers print in their shortest form, and -0.0 loses its sign. Up to 15 digits print
    // plainly, while 1e15 switches to exponent form with a signed exponent of at least two digits.
    // A float prints at its own precision as 1.1, month 13 of 2004 rolls over to January 2005, and
    // an error value prints as Error with its code.
    struct Case {
        Variant value;
        const char* text;
    } cases[] = {
        {Variant(), ""},
        {Variant(true), "True"},
        {Variant(false), "False"},
        {Variant(SHORT{-5}), "-5"},
        {Variant(70000), "70000"},
        {Variant(BYTE{200}), "200"},
        {Variant(0.1), "0.1"},
        {Variant(2.5), "2.5"},
        {Variant(-0.0), "0"},
        {Variant(123456789012345.0), "123456789012345"},
        {Variant(1e15), "1E+15"},
        {Variant(1.5e-7), "1.5E-07"},
        {Variant(1.1f), "1.1"},
        {Variant("text"), "text"},
        {Variant::Date(when), "5/6/2004 7:08:09 AM"},
        {Variant::Date(vb::DateSerial(2004, 13, 1)), "1/1/2005"},
        {Variant::Date(vb::TimeSerial(19, 0, 5)), "7:00:05 PM"},
        {Variant::Error(5), "Error 5"},
    };
    for (const auto& c : cases) EXPECT_EQ(vb::CStr(c.value), c.text) << c.text;
}

TEST(CStr, NullArraysAndObjectsHaveNoText) {
    try {
        // Null has no text and raises 94 with its description, while arrays and Nothing fail with
        // type mismatch, 13.
        vb::CStr(Variant::Null());
        ADD_FAILURE();
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number(), 94);
        EXPECT_EQ(e.Description(), "Invalid use of Null");
    }
    EXPECT_EQ(ErrorOf([] { vb::CStr(Variant(SafeArray(VT_VARIANT, 2))); }), 13);
    EXPECT_EQ(ErrorOf([] { vb::CStr(Variant::Nothing()); }), 13);
}

TEST(CInt, RoundsHalfToEvenAndRefusesWhatDoesNotFit) {
    // Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -7.5 gives -8. -32768.5
    // gives -32768, which still fits. 32767.5 rounds to 32768 and -32768.6 to -32769, both outside
    // the SHORT range and so error 6.
    struct Case {
        Variant value;
        LONG result;  // or the error number when `error`
        bool error = false;
    } cases[] = {
        {Variant(2.5), 2},           {Variant(3.5), 4},
        {Variant(-2.5), -2},         {Variant(2.6), 3},
        {Variant(32767), 32767},     {Variant(-32768), -32768},
        {Variant(-32768.5), -32768}, {Variant(" 12 "), 12},
        {Variant("1,000"), 1000},    {Variant("1e3"), 1000},
        {Variant("&HFFFF"), -1},     {Variant("&H10"), 16},
        {Variant(true), -1},         {Variant(), 0},
        {Variant("-7.5"), -8},       {Variant(70000), 6, true},
        {Variant(32767.5), 6, true}, {Variant(-32768.6), 6, true},
        {Variant("40000"), 6, true}, {Variant("abc"), 13, true},
        {Variant(""), 13, true},     {Variant("12abc"), 13, true},
        {Variant::Null(), 94, true},
    };
    // Texts are trimmed and may carry thousands separators, an exponent or an &H prefix. "&HFFFF"
    // gives -1 because the hexadecimal value is taken as 16 bits, while empty text and trailing
    // letters give 13.
    for (const auto& c : cases) {
        // In a failure message the label shows the text itself for a text value, and the expected
        // result otherwise.
        std::string label =
            c.value.Type() == VT_BSTR ? c.value.AsString() : std::to_string(c.result);
        if (c.error)
            EXPECT_EQ(ErrorOf([&] { vb::CInt(c.value); }), c.result) << label;
        else
            EXPECT_EQ(vb::CInt(c.value), c.result) << label;
    }
}

TEST(Conversions, LongByteBooleanEdges) {
    EXPECT_EQ(vb::CLng(Variant(70000)), 70000);
    // 2147483647.4 rounds down and fits a LONG. 2147483647.5 rounds to the even 2147483648, one
    // past the largest LONG, and overflows.
    EXPECT_EQ(vb::CLng(Variant(2147483647.4)), 2147483647);
    EXPECT_EQ(ErrorOf([] { vb::CLng(Variant(2147483647.5)); }), 6);
    // Hexadecimal text is read as 32 bits here, so all ones gives -1.
    EXPECT_EQ(vb::CLng(Variant("&HFFFFFFFF")), -1);
    // CByte accepts only 0 to 255, so 256 and -1 both overflow.
    EXPECT_EQ(ErrorOf([] { vb::CByte(Variant(256)); }), 6);
    EXPECT_EQ(ErrorOf([] { vb::CByte(Variant(-1)); }), 6);
    // CBool takes "true" and numbers, where a nonzero value such as 0.5 is true, but refuses other
    // words such as "yes" with 13.
    EXPECT_TRUE(vb::CBool(Variant("true")));
    EXPECT_FALSE(vb::CBool(Variant("0")));
    EXPECT_TRUE(vb::CBool(Variant(0.5)));
    EXPECT_EQ(ErrorOf([] { vb::CBool(Variant("yes")); }), 13);
    // IsNumeric reports instead of raising: surrounding spaces are allowed, trailing letters are
    // not, and Null is not numeric.
    EXPECT_TRUE(vb::IsNumeric(Variant(" 1.5 ")));
    EXPECT_FALSE(vb::IsNumeric(Variant("1.5x")));
    EXPECT_FALSE(vb::IsNumeric(Variant::Null()));
}

TEST(Compare, VariantsAsVisualBasicComparesThem) {
    // Compare yields -1, 0 or 1, or no value when either side is Null. Numbers of different types
    // compare by value, and texts compare byte by byte with bytes taken as unsigned. Empty equals
    // both 0 and the empty text, a number ranks below a text, and True equals -1.
    struct Case {
        Variant a, b;
        std::optional<int> order;
    } cases[] = {
        {Variant(SHORT{3}), Variant(3.0), 0},
        {Variant(2), Variant(10), -1},
        {Variant("2"), Variant("10"), 1},  // text by its bytes
        {Variant("a"), Variant("B"), 1},
        {Variant("\xE4"), Variant("z"), 1},  // bytes compare unsigned
        {Variant(), Variant(0), 0},
        {Variant(), Variant(""), 0},
        {Variant(5), Variant("5"), -1},  // a number is less than a text
        {Variant(true), Variant(-1), 0},
        {Variant::Null(), Variant(1), std::nullopt},
        {Variant(1), Variant::Null(), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(vb::Compare(c.a, c.b), c.order);
    // Null against Null has no order, so Equals is false even for two Nulls.
    EXPECT_FALSE(vb::Equals(Variant::Null(), Variant::Null()));
}

TEST(Compare, VariantAgainstTypedValues) {
    // Against a typed number, the variant's text is trimmed and converted, so " 4 " is greater
    // than 3 and "x" raises 13. Against typed text, 12 matches "12" and True matches "True".
    EXPECT_EQ(vb::Compare(Variant("3"), 3), 0);
    EXPECT_EQ(vb::Compare(Variant(" 4 "), 3), 1);
    EXPECT_EQ(ErrorOf([] { vb::Compare(Variant("x"), 3); }), 13);
    EXPECT_EQ(vb::Compare(Variant::Null(), 3), std::nullopt);
    EXPECT_EQ(vb::Compare(Variant(12), "12"), 0);
    EXPECT_EQ(vb::Compare(Variant(true), "True"), 0);
}

TEST(TextFunctions, InStrLenReplace) {
    // Positions count from 1, and 0 means not found. An empty search string is found at 1 in a
    // non-empty text but not in an empty one. A start past the end finds nothing, and a start of 0
    // raises 5.
    EXPECT_EQ(vb::InStr("abc\r\ndef", "\r\n"), 4);
    EXPECT_EQ(vb::InStr("abcabc", "c"), 3);
    EXPECT_EQ(vb::InStr(4, "abcabc", "c"), 6);
    EXPECT_EQ(vb::InStr("abc", "x"), 0);
    EXPECT_EQ(vb::InStr("abc", ""), 1);
    EXPECT_EQ(vb::InStr("", ""), 0);
    EXPECT_EQ(vb::InStr(5, "abc", "a"), 0);
    EXPECT_EQ(ErrorOf([] { vb::InStr(0, "abc", "a"); }), 5);
    EXPECT_EQ(vb::Len("abc"), 3);
    // The optional arguments are the start and the count. A count of 1 replaces only the first
    // match, and a start of 3 keeps only the text from the third character on.
    EXPECT_EQ(vb::Replace("a.b.c", ".", "--"), "a--b--c");
    EXPECT_EQ(vb::Replace("a.b.c", ".", "", 1, 1), "ab.c");
    EXPECT_EQ(vb::Replace("a.b.c", ".", "-", 3), "b-c");  // the part before start is dropped
    EXPECT_EQ(vb::Replace("abc", "", "x"), "abc");
}

TEST(ResumeNext, SkipsFailingStepsAndKeepsTheLastError) {
    // Setting 99 before the region shows that constructing ResumeNext clears the error.
    vb::Err().Number = 99;
    vb::ResumeNext onError;
    EXPECT_EQ(vb::Err().Number, 0);  // the region starts clear
    SHORT count = 0;
    std::vector<int> ran;
    // The step stops at the failing conversion, so count keeps 0 and 1 is never recorded. The call
    // returns false for a failed step and true for one that completes.
    EXPECT_FALSE(onError([&] {
        count = vb::CInt(Variant(70000));
        ran.push_back(1);
    }));
    EXPECT_TRUE(onError([&] { ran.push_back(2); }));
    // The completed second step did not clear the earlier error, so the region still reports 6,
    // Overflow.
    EXPECT_EQ(onError.Number(), 6);
    EXPECT_EQ(onError.Description(), "Overflow");
    onError([&] { vb::CStr(Variant::Null()); });
    EXPECT_EQ(vb::Err().Number, 94);  // the later failure replaces the earlier
    // A custom raise is kept with its own number and description, like a runtime error.
    onError([&] { vb::Raise(1234, "own failure", "Source"); });
    EXPECT_EQ(vb::Err().Number, 1234);
    EXPECT_EQ(vb::Err().Description, "own failure");
    onError.Clear();
    EXPECT_EQ(vb::Err().Number, 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(ran, std::vector<int>{2});
}

TEST(Errors, HresultsBecomeVisualBasicNumbers) {
    // Known automation HRESULTs map to their Visual Basic numbers and texts. An HRESULT with no
    // mapping keeps its value read as a signed LONG, so 0x80041002 becomes -2147217406 with the
    // text Automation error.
    struct Case {
        HRESULT hr;
        LONG number;
        const char* description;
    } cases[] = {
        {MakeHresult(0x80020003), 438, "Object doesn't support this property or method"},
        {MakeHresult(0x8002000E), 450, "Wrong number of arguments or invalid property assignment"},
        {MakeHresult(0x800A000D), 13, "Type mismatch"},
        {REGDB_E_CLASSNOTREG, 429, "ActiveX component can't create object"},
        {MakeHresult(0x80041002), -2147217406, "Automation error"},
        {E_FAIL, -2147467259, "Unspecified error"},
    };
    for (const auto& c : cases) {
        vb::Error e = vb::ErrorFromHresult(c.hr);
        EXPECT_EQ(e.Number(), c.number);
        EXPECT_EQ(e.Description(), c.description);
    }
    // HresultFromError reverses the mapping, both for a mapped number such as 13 and for a number
    // that is a raw HRESULT, and 326 survives a round trip.
    EXPECT_EQ(vb::HresultFromError(13), MakeHresult(0x800A000D));
    EXPECT_EQ(vb::HresultFromError(-2147217406), MakeHresult(0x80041002));
    EXPECT_EQ(vb::ErrorFromHresult(vb::HresultFromError(326), "x").Number(), 326);
}

TEST(SafeArray, ZeroBasedSlotsAndBounds) {
    // An upper bound n gives n + 1 slots starting at 0, so an upper bound of -1 gives an empty
    // array.
    SafeArray labels(VT_VARIANT, 7);  // Dim a(7): eight slots
    EXPECT_EQ(labels.Count(), 8u);
    EXPECT_EQ(labels.LBound(), 0);
    EXPECT_EQ(labels.UBound(), 7);
    labels[7] = "last";
    // Index 8 is past the upper bound, and two indices on a one-dimensional array are refused as
    // well; both raise 9.
    EXPECT_EQ(ErrorOf([&] { labels[8]; }), 9);
    EXPECT_EQ(ErrorOf([&] { labels.At({1, 1}); }), 9);
    EXPECT_EQ(SafeArray(VT_VARIANT, -1).Count(), 0u);

    SafeArray table(VT_VARIANT, {2, 3});  // rows 0..2, columns 0..3
    EXPECT_EQ(table.Count(), 12u);
    EXPECT_EQ(table.UBound(2), 3);
    // The first dimension has three slots, so {1, 0} lands in item 1 and {0, 1} in item 3.
    table.At({1, 0}) = 10;
    table.At({0, 1}) = 1;
    EXPECT_EQ(table.Items()[1], Variant(10));  // the first index varies fastest
    EXPECT_EQ(table.Items()[3], Variant(1));

    Variant a(labels);
    // Changing b's element leaves a's slot 7 reading "last", and a still holds VT_ARRAY |
    // VT_VARIANT.
    Variant b = a;  // arrays are copied, not shared
    b.AsArray()[7] = "changed";
    EXPECT_EQ(a.AsArray()[7], Variant("last"));
    EXPECT_EQ(a.Type(), VT_ARRAY | VT_VARIANT);

    // FromBytes builds a VT_UI1 array whose upper bound is one less than the byte count, and
    // ToBytes reads it back unchanged.
    Variant bytes(SafeArray::FromBytes({0x00, 0x7F, 0xFF}));
    EXPECT_EQ(bytes.Type(), VT_ARRAY | VT_UI1);
    EXPECT_EQ(bytes.AsArray().ToBytes(), (std::vector<BYTE>{0x00, 0x7F, 0xFF}));
}

TEST(Variant, ReferencesReadAndWriteTheirTarget) {
    Variant status(0);
    // A reference reads through to its target, and assigning through Deref changes the caller's
    // variable.
    Variant ref = Variant::Ref(status);
    EXPECT_TRUE(ref.IsByRef());
    EXPECT_EQ(ref.AsI4(), 0);
    ref.Deref() = 1;
    EXPECT_EQ(status, Variant(1));
    // Typed accessors do not convert, so text asked for as a LONG raises 13.
    EXPECT_EQ(ErrorOf([] { Variant("x").AsI4(); }), 13);
}

}  // namespace
