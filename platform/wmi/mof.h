// MOF text: the form a machine folder keeps a WMI namespace in (class declarations and
// `instance of` blocks), read and written.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/wmi/cim.h"

namespace plat::wmi {

// Where a declaration stands in its file: [begin, end) covers its qualifiers, the block, the
// closing semicolon and the end of that line, so that a block can be replaced in place.
struct SourceSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
    int line = 0;
};

struct MofClass {
    CimClass cls;  // own properties and methods only; inheritance is the repository's
    SourceSpan span;
};

struct MofInstance {
    std::string className;
    std::string alias;  // "$P" of `instance of X as $P`, without the dollar
    struct Assignment {
        std::string property;
        Value value;
        std::string aliasRef;  // `Provider = $P;`: the alias named, the value then unset
        int line = 0;
    };
    std::vector<Assignment> values;
    SourceSpan span;
};

struct MofFile {
    std::optional<std::string> namespacePragma;  // the text of #pragma namespace(...)
    int namespaceLine = 0;
    std::vector<MofClass> classes;
    std::vector<MofInstance> instances;
};

// Throws plat::LoadError naming `fileName` and the line of the first fault.
MofFile ParseMof(std::string_view text, const std::string& fileName);

// MOF literals and blocks as this stand-in writes them back.
std::string MofLiteral(const Value& value);
std::string MofQuoted(std::string_view text);
std::string WriteMofClass(const CimClass& cls, std::size_t firstOwnProperty = 0);
// Every property that differs from the class's default (keys always); with `alias`, the block
// declares it (`instance of X as $alias`).
std::string WriteMofInstance(const Instance& instance, std::string_view alias = {});

}  // namespace plat::wmi
