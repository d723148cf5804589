// The WQL the system issues and WMI object paths.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/wmi/cim.h"

namespace plat::wmi {

class NamespaceData;

struct Query {
    enum class Kind { Select, Associators };
    Kind kind = Kind::Select;
    std::string className;    // select * from C
    std::string sourcePath;   // ASSOCIATORS OF {path}
    std::string resultClass;  // WHERE ResultClass = R (empty: any)
};

// "select * from C" and "ASSOCIATORS OF {C.K="v"} WHERE ResultClass = R", keywords in any
// letter case; anything else gives no result.
std::optional<Query> ParseQuery(std::string_view wql);

// An object path as a client writes it: [\\machine\namespace:]Class[.Key=value,...|=value|=@].
struct ObjectPath {
    std::string server;  // "." or a machine name; empty when the path names none
    std::string nspace;  // "root\cimv2"; empty when the path names none
    std::string className;
    bool singleton = false;  // Class=@
    // Key name (empty for the Class=value form) and value as written (strings unquoted).
    std::vector<std::pair<std::string, Value>> keys;
    bool IsClass() const { return keys.empty() && !singleton; }
};

std::optional<ObjectPath> ParseObjectPath(std::string_view text);

// Matches a path's keys to the class's key properties, converting each value to the key's
// type: the canonical relative path (Class.Key="v", keys in alphabetical order, the class's
// own spelling). No result when a key is missing, unknown or does not convert.
std::optional<std::string> CanonicalPath(const ObjectPath& path, const ClassPtr& cls);
// The same as an instance of `cls` holding only the keys, for KeysMatch.
std::optional<Instance> KeyProbe(const ObjectPath& path, const ClassPtr& cls);
// True when `instance` (of the probe's class or one derived from it) has the probe's keys;
// texts compare without regard to case, as WMI compares key strings.
bool KeysMatch(const Instance& instance, const Instance& probe);
// A text of the values at `keys` that is the same for any two instances KeysMatch takes for
// one (and for few others): what a class's instances are indexed by. No result for a key
// that is neither text nor an integer.
std::optional<std::string> KeyText(const Instance& instance, const std::vector<int>& keys);

}  // namespace plat::wmi
