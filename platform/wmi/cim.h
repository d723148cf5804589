// The CIM object model of the WMI stand-in: classes with typed properties, methods and
// qualifiers, and instances holding one value per property of their class.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace plat::wmi {

// The CIMTYPE numbers WMI gives its types; an array adds kCimArrayFlag.
enum class CimType : std::uint16_t {
    SInt16 = 2,
    SInt32 = 3,
    Real32 = 4,
    Real64 = 5,
    String = 8,
    Boolean = 11,
    Object = 13,
    SInt8 = 16,
    UInt8 = 17,
    UInt16 = 18,
    UInt32 = 19,
    SInt64 = 20,
    UInt64 = 21,
    DateTime = 101,
    Reference = 102,
    Char16 = 103,
};
inline constexpr std::uint16_t kCimArrayFlag = 0x2000;

// The MOF keyword of a type ("uint32"), and back (case-insensitive).
std::string_view CimTypeName(CimType type);
std::optional<CimType> ParseCimTypeName(std::string_view name);
bool IsIntegerType(CimType type);
bool IsSignedType(CimType type);

// One CIM value: Null, a scalar or an array of scalars. Integers keep their sign in the
// alternative they are held in; texts are UTF-8. A datetime or a reference is a text.
class Value {
  public:
    using Array = std::vector<Value>;
    using Data =
        std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string, Array>;

    Value() = default;
    static Value Null() { return {}; }
    static Value Bool(bool b) { return Value(Data(b)); }
    static Value Int(std::int64_t i) { return Value(Data(i)); }
    static Value UInt(std::uint64_t u) { return Value(Data(u)); }
    static Value Real(double d) { return Value(Data(d)); }
    static Value Text(std::string s) { return Value(Data(std::move(s))); }
    static Value List(Array a) { return Value(Data(std::move(a))); }

    bool IsNull() const { return std::holds_alternative<std::monostate>(data_); }
    bool IsArray() const { return std::holds_alternative<Array>(data_); }
    const Data& Get() const { return data_; }

    const std::string* AsText() const { return std::get_if<std::string>(&data_); }
    const Array* AsArray() const { return std::get_if<Array>(&data_); }
    std::optional<bool> AsBool() const;
    // Any integer or a real with no fraction, as a signed 64-bit number.
    std::optional<std::int64_t> AsInt() const;
    std::optional<double> AsReal() const;

    friend bool operator==(const Value&, const Value&) = default;

  private:
    explicit Value(Data d) : data_(std::move(d)) {}
    Data data_;
};

// Converts `value` to the property type `type` (array or scalar): an integer that does not
// fit, a text where a number is wanted and the like give no result. Null stays Null.
std::optional<Value> ConvertToType(const Value& value, CimType type, bool array);

struct Qualifier {
    std::string name;
    Value value;  // a flag qualifier without a value holds true
};

// The qualifier named `name` (case-insensitive) of a list, or null.
const Qualifier* FindQualifier(const std::vector<Qualifier>& list, std::string_view name);
bool HasFlag(const std::vector<Qualifier>& list, std::string_view name);

struct Property {
    std::string name;
    CimType type = CimType::String;
    bool array = false;
    std::string refClass;  // the class a reference names
    std::vector<Qualifier> qualifiers;
    Value defaultValue;
    bool key = false;
};

struct Parameter {
    std::string name;
    CimType type = CimType::String;
    bool array = false;
    bool in = false;
    bool out = false;
};

struct Method {
    std::string name;
    CimType returnType = CimType::UInt32;
    bool returnsVoid = false;
    std::vector<Parameter> parameters;
    std::vector<Qualifier> qualifiers;
};

class CimClass {
  public:
    CimClass() = default;
    CimClass(const CimClass& other);
    CimClass& operator=(const CimClass& other);
    CimClass(CimClass&& other) noexcept;
    CimClass& operator=(CimClass&& other) noexcept;
    ~CimClass();

    std::string name;
    std::string superclass;  // empty for a root class
    std::vector<Qualifier> qualifiers;
    // Inherited properties first, in the superclass's order, then the class's own.
    std::vector<Property> properties;
    std::vector<Method> methods;
    // Base classes from the root down to the direct superclass.
    std::vector<std::string> ancestry;

    // The index of a property (case-insensitive), or -1.
    int PropertyIndex(std::string_view property) const;
    const Property* FindProperty(std::string_view property) const;
    const Method* FindMethod(std::string_view method) const;
    // The indices of the key properties, in property order.
    const std::vector<int>& KeyIndices() const;
    bool IsAssociation() const { return HasFlag(qualifiers, "Association"); }
    // True when the class is `other` or derives from it (case-insensitive).
    bool IsA(std::string_view other) const;

  private:
    // The keys and a name table of the properties, made at the first lookup: every read of a
    // property by name goes through it. Made again when the properties were added to since.
    struct Lookup;
    const Lookup& Lookups() const;
    mutable std::atomic<const Lookup*> lookup_{nullptr};
};

using ClassPtr = std::shared_ptr<const CimClass>;

class Instance {
  public:
    explicit Instance(ClassPtr cls);

    const ClassPtr& Class() const { return class_; }
    const std::vector<Value>& Values() const { return values_; }
    const Value& At(int index) const { return values_[static_cast<std::size_t>(index)]; }
    // Null when the class lacks the property.
    const Value* Find(std::string_view property) const;
    void SetAt(int index, Value value) {
        values_[static_cast<std::size_t>(index)] = std::move(value);
    }
    // Converts to the property's type; false when the class lacks it or it does not convert.
    bool Set(std::string_view property, const Value& value);

    // The canonical relative path: Class.Key1="text",Key2=5 (keys in alphabetical order);
    // Class=@ for a class without keys.
    std::string RelativePath() const;

  private:
    ClassPtr class_;
    std::vector<Value> values_;
};

using InstancePtr = std::shared_ptr<Instance>;

// The text WMI's scripting interface gives a scalar key value in a path: strings quoted with
// backslash escapes, numbers bare, booleans TRUE/FALSE.
std::string PathValueText(const Value& value);

}  // namespace plat::wmi
