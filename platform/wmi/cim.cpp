/*
 * Converts CIM values between representations, maps types to their MOF keywords, and serves name
 * lookups for classes and instances. ConvertToType sends every assignment to a typed property,
 * scalar or array, through ConvertScalar. ConvertScalar range-checks integers via IntegerRange and
 * accepts loosely typed input such as decimal text. On its first lookup by name, a CimClass builds
 * a hash table of its properties and a list of its key indices, published through an atomic
 * pointer; superseded tables are chained and freed only when the class is destroyed. Instance
 * keeps one value per property by index and builds its relative path from the class's keys.
 */
#include "platform/wmi/cim.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "platform/base/winpath.h"

namespace plat::wmi {

namespace {

// Pairs each CimType with its MOF keyword. CimTypeName and ParseCimTypeName both scan this table
// linearly, so a type missing here prints as unknown and cannot be parsed.
struct TypeName {
    CimType type;
    std::string_view name;
};
constexpr std::array kTypeNames{
    TypeName{CimType::String, "string"},     TypeName{CimType::Boolean, "boolean"},
    TypeName{CimType::SInt8, "sint8"},       TypeName{CimType::UInt8, "uint8"},
    TypeName{CimType::SInt16, "sint16"},     TypeName{CimType::UInt16, "uint16"},
    TypeName{CimType::SInt32, "sint32"},     TypeName{CimType::UInt32, "uint32"},
    TypeName{CimType::SInt64, "sint64"},     TypeName{CimType::UInt64, "uint64"},
    TypeName{CimType::Real32, "real32"},     TypeName{CimType::Real64, "real64"},
    TypeName{CimType::DateTime, "datetime"}, TypeName{CimType::Char16, "char16"},
    TypeName{CimType::Object, "object"},     TypeName{CimType::Reference, "ref"},
};

// Inclusive bounds of an integer type. lo is signed and hi unsigned so that both SInt64's minimum
// and UInt64's maximum fit.
struct Range {
    std::int64_t lo;
    std::uint64_t hi;
};

// Gives the bounds of each type that ConvertScalar treats as an integer, Char16 included as an
// unsigned 16-bit code. Any other type gets no range and goes to the non-integer conversions.
std::optional<Range> IntegerRange(CimType type) {
    switch (type) {
        case CimType::SInt8:
            return Range{-128, 127};
        case CimType::UInt8:
            return Range{0, 255};
        case CimType::SInt16:
            return Range{-32768, 32767};
        case CimType::UInt16:
            return Range{0, 65535};
        case CimType::SInt32:
            return Range{INT32_MIN, INT32_MAX};
        case CimType::UInt32:
            return Range{0, UINT32_MAX};
        case CimType::SInt64:
            return Range{INT64_MIN, INT64_MAX};
        case CimType::UInt64:
            return Range{0, UINT64_MAX};
        case CimType::Char16:
            return Range{0, 65535};
        default:
            return std::nullopt;
    }
}

// Converts one non-array value. Null passes through and an array fails. Integer types are reduced
// to a sign and a 64-bit magnitude and checked against IntegerRange; other types accept only what
// their As* readers allow.
std::optional<Value> ConvertScalar(const Value& v, CimType type) {
    if (v.IsNull()) return v;
    if (v.IsArray()) return std::nullopt;
    if (auto range = IntegerRange(type)) {
        // Integers arrive as either alternative, or as decimal text (64-bit values travel as
        // text through the scripting interface).
        bool negative = false;
        std::uint64_t magnitude = 0;
        if (auto* i = std::get_if<std::int64_t>(&v.Get())) {
            negative = *i < 0;
            // Takes the magnitude of a negative number without negating it directly, so INT64_MIN
            // yields 2^63 instead of overflowing: -(INT64_MIN + 1) is INT64_MAX, and 1 is added
            // after the cast.
            magnitude = negative ? static_cast<std::uint64_t>(-(*i + 1)) + 1
                                 : static_cast<std::uint64_t>(*i);
        } else if (auto* u = std::get_if<std::uint64_t>(&v.Get())) {
            magnitude = *u;
        } else if (auto* b = std::get_if<bool>(&v.Get())) {
            // A bool counts as 0 or 1, so true stored into a uint8 becomes 1.
            magnitude = *b ? 1 : 0;
        } else if (auto* d = std::get_if<double>(&v.Get())) {
            // Rejects a fraction, NaN (which never equals its floor) and anything beyond about
            // 1.8e19, just under 2^64, so the cast below stays in range. For example, 3.0 becomes
            // magnitude 3 and 2.5 fails.
            if (*d != std::floor(*d) || std::fabs(*d) > 1.8e19) return std::nullopt;
            negative = *d < 0;
            magnitude = static_cast<std::uint64_t>(std::fabs(*d));
        } else if (auto* s = v.AsText()) {
            std::string_view t = *s;
            // Text takes one optional sign followed only by decimal digits: "-0" and "+7" pass,
            // while " 7", "7 ", "-" and "" fail.
            if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
                negative = t[0] == '-';
                t.remove_prefix(1);
            }
            if (t.empty()) return std::nullopt;
            for (char c : t) {
                if (c < '0' || c > '9') return std::nullopt;
                auto digit = static_cast<std::uint64_t>(c - '0');
                // Stops before magnitude * 10 + digit would pass UINT64_MAX, so
                // "18446744073709551616" fails instead of wrapping.
                if (magnitude > (UINT64_MAX - digit) / 10) return std::nullopt;
                magnitude = magnitude * 10 + digit;
            }
        }
        // Negative zero (text "-0" or the double -0.0) is treated as plain 0, so unsigned types
        // accept it.
        if (magnitude == 0) negative = false;
        if (negative) {
            // limit is the largest magnitude the type's negative side allows, e.g. 128 for SInt8.
            // For an unsigned type the same unsigned arithmetic wraps to 0, and the next check
            // rejects any nonzero negative there anyway.
            auto limit = static_cast<std::uint64_t>(-(range->lo + 1)) + 1;
            if (range->lo == 0 && magnitude != 0) return std::nullopt;
            if (magnitude > limit) return std::nullopt;
            // Rebuilds the negative value as -(magnitude - 1) - 1 so the largest magnitude still
            // fits: magnitude 128 for SInt8 gives -127 - 1 = -128, and 2^63 for SInt64 gives
            // INT64_MIN.
            return Value::Int(static_cast<std::int64_t>(-(magnitude - 1)) - 1);
        }
        // Positive results are stored as Int for signed types and as UInt for unsigned types and
        // Char16, so the held alternative follows the property's sign.
        if (magnitude > range->hi) return std::nullopt;
        if (IsSignedType(type)) return Value::Int(static_cast<std::int64_t>(magnitude));
        return Value::UInt(magnitude);
    }
    switch (type) {
        case CimType::Boolean:
            // Boolean takes a bool, any integer or whole real (nonzero is true), or the text
            // true/false in any case. Other text and fractional reals fail.
            if (auto b = v.AsBool()) return Value::Bool(*b);
            return std::nullopt;
        case CimType::Real32:
        case CimType::Real64:
            // Reals accept any numeric alternative, with integers converted to double. Text is not
            // parsed, so "1.5" fails.
            if (auto d = v.AsReal()) return Value::Real(*d);
            return std::nullopt;
        case CimType::String:
        case CimType::DateTime:
        case CimType::Reference:
            // Text-typed properties keep text as is and turn whole numbers into decimal text, so
            // 3.0 becomes "3". A bool or a real with a fraction fails.
            if (v.AsText()) return v;
            if (auto i = v.AsInt()) return Value::Text(std::to_string(*i));
            if (auto* u = std::get_if<std::uint64_t>(&v.Get()))
                return Value::Text(std::to_string(*u));
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

}  // namespace

std::string_view CimTypeName(CimType type) {
    for (const auto& t : kTypeNames)
        if (t.type == type) return t.name;
    return "unknown";
}

// Matches case-insensitively, so "UINT32" and "Ref" both parse; the keyword for Reference is
// "ref".
std::optional<CimType> ParseCimTypeName(std::string_view name) {
    for (const auto& t : kTypeNames)
        if (win::EqualsNoCase(t.name, name)) return t.type;
    return std::nullopt;
}

// Char16 has an integer range for conversion but does not count as an integer type here.
bool IsIntegerType(CimType type) {
    return IntegerRange(type).has_value() && type != CimType::Char16;
}

bool IsSignedType(CimType type) {
    return type == CimType::SInt8 || type == CimType::SInt16 || type == CimType::SInt32 ||
           type == CimType::SInt64;
}

// Accepts a bool, an integer or whole real read through AsInt (nonzero is true), or the text
// true/false in any case. Anything else, including the text "1", gives no result.
std::optional<bool> Value::AsBool() const {
    if (auto* b = std::get_if<bool>(&data_)) return *b;
    if (auto i = AsInt()) return *i != 0;
    if (auto* s = AsText()) {
        if (win::EqualsNoCase(*s, "true")) return true;
        if (win::EqualsNoCase(*s, "false")) return false;
    }
    return std::nullopt;
}

std::optional<std::int64_t> Value::AsInt() const {
    if (auto* i = std::get_if<std::int64_t>(&data_)) return *i;
    if (auto* u = std::get_if<std::uint64_t>(&data_)) {
        // A uint64 above INT64_MAX gives no result rather than a negative number.
        if (*u > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(*u);
    }
    if (auto* d = std::get_if<double>(&data_)) {
        // Accepts only whole doubles within about 9.2e18, just under 2^63, so the cast is defined;
        // 1e19 and 0.5 both give no result. Bools and text are never read as integers.
        if (*d != std::floor(*d) || std::fabs(*d) > 9.2e18) return std::nullopt;
        return static_cast<std::int64_t>(*d);
    }
    return std::nullopt;
}

// Text is not parsed; only the three numeric alternatives convert.
std::optional<double> Value::AsReal() const {
    if (auto* d = std::get_if<double>(&data_)) return *d;
    if (auto* i = std::get_if<std::int64_t>(&data_)) return static_cast<double>(*i);
    if (auto* u = std::get_if<std::uint64_t>(&data_)) return static_cast<double>(*u);
    return std::nullopt;
}

// Null stays Null, whether the property is scalar or array. An array property needs an array
// value, and each element must convert to a non-Null scalar or the whole conversion fails. For a
// scalar property, an array value fails in ConvertScalar.
std::optional<Value> ConvertToType(const Value& value, CimType type, bool array) {
    if (value.IsNull()) return value;
    if (!array) return ConvertScalar(value, type);
    const auto* items = value.AsArray();
    if (!items) return std::nullopt;
    Value::Array out;
    out.reserve(items->size());
    for (const auto& item : *items) {
        auto converted = ConvertScalar(item, type);
        if (!converted || converted->IsNull()) return std::nullopt;
        out.push_back(std::move(*converted));
    }
    return Value::List(std::move(out));
}

const Qualifier* FindQualifier(const std::vector<Qualifier>& list, std::string_view name) {
    for (const auto& q : list)
        if (win::EqualsNoCase(q.name, name)) return &q;
    return nullptr;
}

// A present qualifier counts as set unless its value reads as false. One whose value has no bool
// reading, such as Null or arbitrary text, counts as true.
bool HasFlag(const std::vector<Qualifier>& list, std::string_view name) {
    const auto* q = FindQualifier(list, name);
    if (!q) return false;
    auto b = q->value.AsBool();
    return b.value_or(true);
}

// One built name table. first and count record which properties storage it was built from, so
// Lookups can tell when properties has since been reallocated or resized.
struct CimClass::Lookup {
    const Property* first = nullptr;  // the properties it was made for
    std::size_t count = 0;
    // Indices of properties whose key flag is set, in declaration order.
    std::vector<int> keys;
    std::vector<int> slots;            // open addressing by NameHash, -1 empty; a power of two long
    const Lookup* previous = nullptr;  // kept: a reader may still hold it
};

namespace {

// Folds as EqualsNoCase does for ASCII; every other byte hashes alike, since its letter case
// depends on the code page.
std::size_t NameHash(std::string_view name) {
    // Starts from a fixed basis and mixes in each folded byte by xor then multiply. Names that
    // differ only in bytes above 0x7F collide, and the comparison in PropertyIndex tells them
    // apart.
    std::uint64_t h = 14695981039346656037ull;
    for (char c : name) {
        auto b = static_cast<unsigned char>(c);
        if (b >= 'a' && b <= 'z') b = static_cast<unsigned char>(b - 32);
        if (b >= 0x80) b = 0x80;
        h = (h ^ b) * 1099511628211ull;
    }
    return static_cast<std::size_t>(h);
}

}  // namespace

// Copies the data but not the lookup chain. lookup_ starts null, so the copy builds its own table
// from its own properties on first use.
CimClass::CimClass(const CimClass& other)
    : name(other.name),
      superclass(other.superclass),
      qualifiers(other.qualifiers),
      properties(other.properties),
      methods(other.methods),
      ancestry(other.ancestry) {}

CimClass& CimClass::operator=(const CimClass& other) {
    if (this == &other) return *this;
    name = other.name;
    superclass = other.superclass;
    qualifiers = other.qualifiers;
    properties = other.properties;
    methods = other.methods;
    ancestry = other.ancestry;
    // The properties may keep their storage: a lookup that matches no storage is made again.
    auto* stale = new Lookup{nullptr, SIZE_MAX, {}, {}, lookup_.load()};
    lookup_.store(stale);
    return *this;
}

// Takes over the other's chain along with its properties and leaves the other with none, so the
// other rebuilds its table if it is used again.
CimClass::CimClass(CimClass&& other) noexcept
    : name(std::move(other.name)),
      superclass(std::move(other.superclass)),
      qualifiers(std::move(other.qualifiers)),
      properties(std::move(other.properties)),
      methods(std::move(other.methods)),
      ancestry(std::move(other.ancestry)),
      lookup_(other.lookup_.exchange(nullptr)) {}

CimClass& CimClass::operator=(CimClass&& other) noexcept {
    if (this == &other) return *this;
    name = std::move(other.name);
    superclass = std::move(other.superclass);
    qualifiers = std::move(other.qualifiers);
    properties = std::move(other.properties);
    methods = std::move(other.methods);
    ancestry = std::move(other.ancestry);
    // The other's lookups go with its properties' storage; ours stay behind them, since a reader
    // may still hold one (ours match no storage now, so none is taken again).
    if (const Lookup* taken = other.lookup_.exchange(nullptr)) {
        // Finds the bottom of the taken chain and hangs our old chain beneath it. The single chain
        // from lookup_ then holds every table either object published, and the destructor frees
        // each one once.
        auto* bottom = const_cast<Lookup*>(taken);
        while (bottom->previous) bottom = const_cast<Lookup*>(bottom->previous);
        bottom->previous = lookup_.load();
        lookup_.store(taken);
    }
    return *this;
}

// Walks the chain through previous and deletes every table, stale markers included.
CimClass::~CimClass() {
    for (const Lookup* l = lookup_.load(); l;) {
        const Lookup* previous = l->previous;
        delete l;
        l = previous;
    }
}

// Returns the current table when it was built for exactly the current storage and size. Otherwise
// it builds a new one and publishes it with a compare-exchange.
const CimClass::Lookup& CimClass::Lookups() const {
    const Lookup* current = lookup_.load(std::memory_order_acquire);
    if (current && current->first == properties.data() && current->count == properties.size())
        return *current;
    auto made = std::make_unique<Lookup>();
    made->first = properties.data();
    made->count = properties.size();
    // The table size is a power of two, at least 8 and at least twice the property count, so at
    // most half the slots fill and every probe reaches an empty slot. For example, 5 properties
    // give 16 slots and 3 give 8.
    std::size_t size = 8;
    while (size < 2 * properties.size()) size *= 2;
    made->slots.assign(size, -1);
    for (std::size_t i = 0; i < properties.size(); ++i) {
        if (properties[i].key) made->keys.push_back(static_cast<int>(i));
        // Equal names probe alike, so the first declared is met first.
        std::size_t at = NameHash(properties[i].name) & (size - 1);
        while (made->slots[at] >= 0) at = (at + 1) & (size - 1);
        made->slots[at] = static_cast<int>(i);
    }
    // The new table links to the one it replaces, so a thread still reading the old one keeps
    // valid memory.
    made->previous = current;
    // On success the table is released into the chain. On failure, compare_exchange stores the
    // winner in current and made frees the unused table.
    if (lookup_.compare_exchange_strong(current, made.get(), std::memory_order_acq_rel))
        return *made.release();
    return *current;  // another thread made it first
}

// Uses linear probing from the name's hash; an empty slot ends the search with -1. Each occupied
// slot is confirmed with a case-insensitive compare, since different names can share a hash.
int CimClass::PropertyIndex(std::string_view property) const {
    const Lookup& l = Lookups();
    std::size_t mask = l.slots.size() - 1;
    for (std::size_t at = NameHash(property) & mask;; at = (at + 1) & mask) {
        int i = l.slots[at];
        if (i < 0) return -1;
        if (win::EqualsNoCase(properties[static_cast<std::size_t>(i)].name, property)) return i;
    }
}

const Property* CimClass::FindProperty(std::string_view property) const {
    int i = PropertyIndex(property);
    return i < 0 ? nullptr : &properties[static_cast<std::size_t>(i)];
}

const Method* CimClass::FindMethod(std::string_view method) const {
    for (const auto& m : methods)
        if (win::EqualsNoCase(m.name, method)) return &m;
    return nullptr;
}

// Returns a reference into the current table, which stays allocated until the class is destroyed
// because superseded tables are kept in the chain.
const std::vector<int>& CimClass::KeyIndices() const {
    return Lookups().keys;
}

// Checks the class's own name first, then every entry of ancestry, all case-insensitively.
bool CimClass::IsA(std::string_view other) const {
    if (win::EqualsNoCase(name, other)) return true;
    for (const auto& base : ancestry)
        if (win::EqualsNoCase(base, other)) return true;
    return false;
}

// Starts each value from its property's default, index for index with the class's properties, so
// At and SetAt indices match PropertyIndex.
Instance::Instance(ClassPtr cls) : class_(std::move(cls)) {
    values_.reserve(class_->properties.size());
    for (const auto& p : class_->properties) values_.push_back(p.defaultValue);
}

const Value* Instance::Find(std::string_view property) const {
    int i = class_->PropertyIndex(property);
    return i < 0 ? nullptr : &values_[static_cast<std::size_t>(i)];
}

// Stores nothing when the property is unknown or the value does not convert, leaving the old value
// in place.
bool Instance::Set(std::string_view property, const Value& value) {
    int i = class_->PropertyIndex(property);
    if (i < 0) return false;
    const auto& p = class_->properties[static_cast<std::size_t>(i)];
    auto converted = ConvertToType(value, p.type, p.array);
    if (!converted) return false;
    values_[static_cast<std::size_t>(i)] = std::move(*converted);
    return true;
}

// Quotes text, putting a backslash before each quote or backslash, so a"b becomes "a\"b". Reals go
// through to_string with six decimals (1.5 gives 1.500000), and Null or arrays give NULL.
std::string PathValueText(const Value& value) {
    if (auto* s = value.AsText()) {
        std::string out = "\"";
        for (char c : *s) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        return out + '"';
    }
    if (auto* b = std::get_if<bool>(&value.Get())) return *b ? "TRUE" : "FALSE";
    if (auto* i = std::get_if<std::int64_t>(&value.Get())) return std::to_string(*i);
    if (auto* u = std::get_if<std::uint64_t>(&value.Get())) return std::to_string(*u);
    if (auto* d = std::get_if<double>(&value.Get())) return std::to_string(*d);
    return "NULL";
}

std::string Instance::RelativePath() const {
    // Copies the key indices before sorting so the class's cached list keeps property order. Keys
    // are ordered case-insensitively by name, so keys Name and Id give Class.Id=...,Name=....
    std::vector<int> keys = class_->KeyIndices();
    if (keys.empty()) return class_->name + "=@";
    std::sort(keys.begin(), keys.end(), [&](int a, int b) {
        return win::CompareNoCase(class_->properties[static_cast<std::size_t>(a)].name,
                                  class_->properties[static_cast<std::size_t>(b)].name) < 0;
    });
    std::string out = class_->name + ".";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i) out += ',';
        out += class_->properties[static_cast<std::size_t>(keys[i])].name;
        out += '=';
        out += PathValueText(At(keys[i]));
    }
    return out;
}

}  // namespace plat::wmi
