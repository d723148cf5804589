/*
 * Tests the MOF reader and writer, the name and key lookups of CimClass, the WQL parser and the
 * parsing of object paths into canonical form. Parsed classes and instances are checked field by
 * field, including the span that locates each block by line and byte offsets. Malformed text must
 * throw LoadError with a message starting "file:line:". A class and instance written back as MOF
 * must parse to the same values.
 */
#include <gtest/gtest.h>

#include "platform/machine/machine.h"
#include "platform/wmi/mof.h"
#include "platform/wmi/query.h"

namespace plat::wmi {
namespace {

TEST(Mof, ReadsClassesInstancesAndLiterals) {
    const char* text = R"(#pragma namespace("\\\\.\\root\\cimv2")
// a comment
[Abstract] class Base { [key] string Id; uint32 Count = 7; };
/* block
   comment */
class Derived : Base {
    sint16 Small;
    uint8 Bytes[];
    boolean Flag;
    real64 Ratio;
    datetime When;
    [Static, Answer(30)] uint32 MachineType();
};
instance of Derived as $D {
    Id = "a\"b\\c" " joined";
    Small = -5;
    Bytes = {1, 0x2, 255};
    Flag = TRUE;
    Ratio = 2.5;
    When = NULL;
};
)";
    MofFile mof = ParseMof(text, "t.mof");
    ASSERT_TRUE(mof.namespacePragma);
    EXPECT_EQ(*mof.namespacePragma, "\\\\.\\root\\cimv2");
    ASSERT_EQ(mof.classes.size(), 2u);
    EXPECT_EQ(mof.classes[1].cls.superclass, "Base");
    // Lines count from 1, and comment lines, including both lines of the block comment, are
    // counted.
    EXPECT_EQ(mof.classes[1].span.line, 6);
    ASSERT_EQ(mof.classes[1].cls.methods.size(), 1u);
    // Index 1 is Bytes, so a derived class lists only its own properties, not Id and Count from
    // Base.
    EXPECT_EQ(mof.classes[1].cls.properties[1].type, CimType::UInt8);
    EXPECT_TRUE(mof.classes[1].cls.properties[1].array);
    ASSERT_EQ(mof.instances.size(), 1u);
    const auto& inst = mof.instances[0];
    EXPECT_EQ(inst.alias, "D");
    // Adjacent string literals are joined after their escapes are read.
    EXPECT_EQ(*inst.values[0].value.AsText(), "a\"b\\c joined");
    EXPECT_EQ(inst.values[1].value.AsInt(), -5);
    // Decimal and hexadecimal elements can be mixed in one array.
    EXPECT_EQ(inst.values[2].value.AsArray()->size(), 3u);
    // Values keep the order of assignment, so index 5 is When, given an explicit NULL.
    EXPECT_TRUE(inst.values[5].value.IsNull());
    // The span covers the block through the end of its closing line.
    std::string_view block =
        std::string_view(text).substr(inst.span.begin, inst.span.end - inst.span.begin);
    EXPECT_TRUE(block.starts_with("instance of Derived"));
    EXPECT_TRUE(block.ends_with("};\n"));
}

TEST(Mof, RefusesMalformedTextWithFileAndLine) {
    struct Case {
        const char* text;
        const char* where;
    } cases[] = {
        {"class A {\n string X\n};\n", "bad.mof:3:"},           // missing ;
        {"class A { strin X; };\n", "bad.mof:1:"},              // unknown type
        {"instance of A {\n X = \"open;\n};\n", "bad.mof:2:"},  // unterminated string
        {"\n\n/* never closed\n", "bad.mof:3:"},
        {"instance A { };\n", "bad.mof:1:"},
        {"class A { uint8 X = 300; };\n", "bad.mof:1:"},  // default out of range
        {"#pragma foo(\"x\")\n", "bad.mof:1:"},
        {"class A { string X = \"\\q\"; };\n", "bad.mof:1:"},
        {"class A { real64 X = 1e999; };\n", "bad.mof:1:"},  // no literal writes it back
    };
    for (const auto& c : cases) {
        try {
            ParseMof(c.text, "bad.mof");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const LoadError& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with(c.where))
                << e.what() << " for " << c.text;
        }
    }
}

TEST(Mof, EveryLineEndEndsALine) {
    for (const char* end : {"\n", "\r\n", "\r"}) {
        std::string text = std::string("// a comment") + end + "class A { [key] string K; };" +
                           end + end + "instance of A { K = \"x\"; };  // after" + end +
                           "instance of A {" + end + " K = 1 };";
        try {
            ParseMof(text, "ends.mof");
            ADD_FAILURE() << "accepted a bad line";
        } catch (const LoadError& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with("ends.mof:6:")) << e.what();
        }
        // Cutting the text at the last block leaves valid MOF whose final line is the instance
        // with its trailing comment.
        text.resize(text.rfind("instance of A {"));
        MofFile mof = ParseMof(text, "ends.mof");
        ASSERT_EQ(mof.classes.size(), 1u);
        ASSERT_EQ(mof.instances.size(), 1u);
        EXPECT_EQ(mof.instances[0].span.line, 4);
        EXPECT_EQ(text.substr(mof.instances[0].span.end), "") << "the block's line ends with it";
    }
}

TEST(Mof, WrittenInstanceReadsBackTheSame) {
    MofFile mof = ParseMof(
        "class C { [key] string Name; uint64 Big; uint8 Raw[]; string Note; real32 R; };", "c.mof");
    auto cls = std::make_shared<CimClass>(mof.classes[0].cls);
    cls->properties[0].key = true;
    Instance inst(cls);
    // A control character before a hexadecimal digit: its escape must not swallow the digit.
    inst.Set("Name", Value::Text("line\nbreak \"quoted\" back\\slash \x01"
                                 "B\x1f"
                                 "f"));
    // The uint64 maximum is given as text, and it must survive writing and reading unchanged.
    inst.Set("Big", Value::Text("18446744073709551615"));
    inst.Set("Raw", Value::List({Value::UInt(0), Value::UInt(255)}));
    inst.Set("R", Value::Real(0.1));
    std::string text = WriteMofClass(*cls) + WriteMofInstance(inst);
    MofFile again = ParseMof(text, "again.mof");
    ASSERT_EQ(again.instances.size(), 1u);
    Instance back(cls);
    // Every value read back must be accepted by the class, and Note, never set, must stay null.
    for (const auto& a : again.instances[0].values)
        ASSERT_TRUE(back.Set(a.property, a.value)) << a.property;
    EXPECT_EQ(back.Values(), inst.Values());
    EXPECT_TRUE(back.Find("Note")->IsNull());
}

TEST(CimClass, LookupsFollowTheClassAsItIsBuiltCopiedAndMoved) {
    CimClass cls;
    cls.properties.push_back({"Name", CimType::String, false, {}, {}, {}, false});
    // Lookups ignore case, and a class with no key returns an empty key list.
    EXPECT_EQ(cls.PropertyIndex("NAME"), 0);
    EXPECT_TRUE(cls.KeyIndices().empty());
    // Added after the first lookup, a property and a key are still found.
    for (int i = 0; i < 40; ++i)
        cls.properties.push_back(
            {"P" + std::to_string(i), CimType::UInt32, false, {}, {}, {}, i == 30});
    // Index 40 because Name holds 0; P30 was added with the key flag, so the key is at 31.
    EXPECT_EQ(cls.PropertyIndex("p39"), 40);
    EXPECT_EQ(cls.KeyIndices(), std::vector<int>{31});
    EXPECT_EQ(cls.PropertyIndex("P40"), -1);
    // Only the whole name matches, so a prefix gives -1.
    EXPECT_EQ(cls.PropertyIndex("Nam"), -1);
    // An assigned class answers for its new properties, though their storage may be the old.
    CimClass other;
    other.properties = cls.properties;
    other.properties[0].name = "Caption";
    cls = other;
    // After assignment, lookups answer for the new names, so the old name Name is no longer found.
    EXPECT_EQ(cls.PropertyIndex("caption"), 0);
    EXPECT_EQ(cls.PropertyIndex("Name"), -1);
    CimClass copy(cls);
    EXPECT_EQ(copy.PropertyIndex("P0"), 1);

    // Moved, a class takes its lookups along; one moved over answers for what it was given.
    CimClass moved(std::move(copy));
    // The class a move leaves behind takes the value of the moved-from class, and its own earlier
    // lookups give way.
    EXPECT_EQ(moved.PropertyIndex("caption"), 0);
    EXPECT_EQ(moved.KeyIndices(), std::vector<int>{31});
    CimClass small;
    small.properties.push_back({"Id", CimType::UInt32, false, {}, {}, {}, true});
    EXPECT_EQ(small.KeyIndices(), std::vector<int>{0});
    moved = std::move(small);
    EXPECT_EQ(moved.PropertyIndex("Id"), 0);
    EXPECT_EQ(moved.PropertyIndex("Caption"), -1);
    EXPECT_EQ(moved.KeyIndices(), std::vector<int>{0});
    CimClass fresh;
    fresh.properties.push_back({"Tag", CimType::String, false, {}, {}, {}, false});
    moved = std::move(fresh);  // no lookups of its own yet
    EXPECT_EQ(moved.PropertyIndex("tag"), 0);
    EXPECT_TRUE(moved.KeyIndices().empty());
}

TEST(Query, ParsesTheTwoForms) {
    // Keywords and spacing are free in case and amount, while the class name is kept as written.
    auto q = ParseQuery("  SELECT  *  FROM  win32_operatingSystem ");
    ASSERT_TRUE(q);
    EXPECT_EQ(q->className, "win32_operatingSystem");
    q = ParseQuery(
        R"(ASSOCIATORS OF {Win32_NetworkAdapter.DeviceID="1"} WHERE ResultClass = Win32_SystemDriver)");
    ASSERT_TRUE(q);
    EXPECT_EQ(q->kind, Query::Kind::Associators);
    EXPECT_EQ(q->sourcePath, R"(Win32_NetworkAdapter.DeviceID="1")");
    EXPECT_EQ(q->resultClass, "Win32_SystemDriver");
    // Refused: a property list, a missing class, a WHERE clause, any other verb, an unclosed brace
    // and a keyword run into the next word.
    for (const char* bad : {"select Name from C", "select * from", "select * from C where X=1",
                            "delete from C", "ASSOCIATORS OF {C.K=\"1\"", "selectall * from C"})
        EXPECT_FALSE(ParseQuery(bad)) << bad;
}

// Canonical form takes the class's declared case, names the key, double-quotes strings with inner
// quotes escaped and leaves numbers bare; a server and namespace prefix is dropped. Refused: '-1'
// for a uint32 key, an undeclared key, an unclosed quote and a key named twice.
TEST(ObjectPath, CanonicalFormOfEveryWrittenForm) {
    auto monitor = std::make_shared<CimClass>();
    monitor->name = "Kalvorn_ExternalMonitor";
    monitor->properties.push_back({"Index", CimType::String, false, {}, {}, {}, true});
    auto numericClass = std::make_shared<CimClass>();
    numericClass->name = "Win32_NetworkAdapterConfiguration";
    numericClass->properties.push_back({"Index", CimType::UInt32, false, {}, {}, {}, true});
    // A key with a default in its declaration is still named by the path.
    auto defaultedClass = std::make_shared<CimClass>();
    defaultedClass->name = "Kalvorn_Dock";
    defaultedClass->properties.push_back(
        {"Index", CimType::String, false, {}, {}, Value::Text("1"), true});
    ClassPtr cls = monitor, numeric = numericClass, defaulted = defaultedClass;
    struct Case {
        const char* path;
        const ClassPtr* cls;
        const char* canonical;  // null: refused
    } cases[] = {
        {R"(Kalvorn_ExternalMonitor.Index="2")", &cls, R"(Kalvorn_ExternalMonitor.Index="2")"},
        {"Kalvorn_ExternalMonitor='2'", &cls, R"(Kalvorn_ExternalMonitor.Index="2")"},
        {"kalvorn_externalmonitor.index='a\"b'", &cls, R"(Kalvorn_ExternalMonitor.Index="a\"b")"},
        {R"(\\NB-SALES01\root\cimv2:Kalvorn_ExternalMonitor="2")", &cls,
         R"(Kalvorn_ExternalMonitor.Index="2")"},
        {R"(\\.\root\cimv2:Kalvorn_ExternalMonitor="2")", &cls,
         R"(Kalvorn_ExternalMonitor.Index="2")"},
        {"Win32_NetworkAdapterConfiguration='7'", &numeric,
         "Win32_NetworkAdapterConfiguration.Index=7"},
        {"Win32_NetworkAdapterConfiguration=7", &numeric,
         "Win32_NetworkAdapterConfiguration.Index=7"},
        {"Win32_NetworkAdapterConfiguration='-1'", &numeric, nullptr},
        {"Win32_NetworkAdapterConfiguration.Other=7", &numeric, nullptr},
        {"Kalvorn_ExternalMonitor.Index=\"2", &cls, nullptr},
        {"Kalvorn_Dock='2'", &defaulted, R"(Kalvorn_Dock.Index="2")"},
        {"Kalvorn_Dock.Index='2',Index='3'", &defaulted, nullptr},
    };
    for (const auto& c : cases) {
        auto p = ParseObjectPath(c.path);
        // Parsing and canonicalising can each refuse, and either refusal ends as nullopt.
        std::optional<std::string> got = p ? CanonicalPath(*p, *c.cls) : std::nullopt;
        if (c.canonical) {
            ASSERT_TRUE(got) << c.path;
            EXPECT_EQ(*got, c.canonical) << c.path;
        } else {
            EXPECT_FALSE(got) << c.path;
        }
    }
    // A bare class name parses as a class path, with no key.
    auto cp = ParseObjectPath("Kalvorn_HWCheck");
    ASSERT_TRUE(cp);
    EXPECT_TRUE(cp->IsClass());
}

}  // namespace
}  // namespace plat::wmi
