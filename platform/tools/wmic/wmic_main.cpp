// wmic: lists a machine's WMI instances, in the syntax and layout of Windows' own.
//   wmic [/node:NAME] [/namespace:\\root\WMI] path CLASS get [PROP[,PROP...]] [/format:list]
// The machine is KAL_MACHINE; /node names another machine of its network.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "platform/base/winpath.h"
#include "platform/wmi/service.h"
#include "platform/wmi/wbem_errors.h"

namespace {

using namespace win;
using namespace plat::wmi;

// General help, printed when no "path" argument comes before the help switch.
constexpr const char* kHelp = R"(
[global switches] <command>

The following global switches are available:
/NAMESPACE           Path for the namespace the command operates against (\\root\cimv2 or \\root\WMI).
/NODE                Server the command operates against (a machine of this network).
/?[:<BRIEF|FULL>]    Usage information.

The following command is available:
PATH                 Full path to the class to list: PATH <class> GET [<property list>] [/FORMAT:LIST]

For more information on PATH, type: PATH /?
)";

// Printed instead of kHelp when "path" appears before the help switch.
constexpr const char* kPathHelp = R"(
PATH - Full path to the class to list.

USAGE:

PATH <class> GET [<property list>] [<get switches>]

<property list>      Properties separated by commas; all of the class's when omitted.
                     The columns are shown in alphabetical order.
<get switches>       /FORMAT:LIST - one "Name=Value" line a property, an empty line between
                     instances.
)";

// Bad command lines exit with 2, which keeps them apart from the 1 returned for WMI failures.
int Usage() {
    std::cerr << "usage: wmic [/node:NAME] [/namespace:\\\\root\\WMI] path CLASS get [PROP,...] "
                 "[/format:list]\n";
    return 2;
}

// Prints the HRESULT and its description, using "Generic failure" when the description is empty,
// and returns exit code 1.
int Error(HRESULT hr) {
    std::string description = HresultDescription(hr);
    std::fprintf(stderr, "ERROR:\nCode = %s\nDescription = %s\n", HresultText(hr).c_str(),
                 description.empty() ? "Generic failure" : description.c_str());
    return 1;
}

// Converts a value that is not an array. Null gives "", bool gives TRUE or FALSE, text is returned
// as is, and integers are printed in decimal. Reals use %g, so 0.5 gives "0.5" and 1e20 gives
// "1e+20". Any other kind gives "".
std::string Scalar(const Value& v) {
    if (v.IsNull()) return {};
    if (auto* b = std::get_if<bool>(&v.Get())) return *b ? "TRUE" : "FALSE";
    if (auto* s = v.AsText()) return *s;
    if (auto* u = std::get_if<std::uint64_t>(&v.Get())) return std::to_string(*u);
    if (auto* i = std::get_if<std::int64_t>(&v.Get())) return std::to_string(*i);
    if (auto d = v.AsReal()) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", *d);
        return buf;
    }
    return {};
}

// An array prints as braces with commas, and its text elements are quoted: for example a text "x"
// and a number 3 give {"x",3}.
std::string Text(const Value& v) {
    const auto* items = v.AsArray();
    if (!items) return Scalar(v);
    std::string out = "{";
    for (std::size_t i = 0; i < items->size(); ++i) {
        if (i) out += ",";
        out += (*items)[i].AsText() ? "\"" + Scalar((*items)[i]) + "\"" : Scalar((*items)[i]);
    }
    return out + "}";
}

// Case-insensitive prefix test; a string shorter than the prefix never matches.
bool StartsNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && EqualsNoCase(s.substr(0, prefix.size()), prefix);
}

// Also accepts the "/?:BRIEF" and "/?:FULL" forms, in any case.
bool IsHelp(std::string_view arg) {
    return arg == "/?" || arg == "-?" || StartsNoCase(arg, "/?:");
}

}  // namespace

int main(int argc, char** argv) {
    // Help is looked for before anything else is parsed, so another bad argument cannot block it.
    // afterPath is true when any earlier argument equals "path".
    for (int i = 1; i < argc; ++i) {
        if (!IsHelp(argv[i])) continue;
        bool afterPath = false;
        for (int j = 1; j < i; ++j) afterPath = afterPath || EqualsNoCase(argv[j], "path");
        std::cout << (afterPath ? kPathHelp : kHelp);
        return 0;
    }
    // An empty node means the local machine; the namespace defaults to root\cimv2.
    std::string node, ns = "root\\cimv2", cls;
    std::vector<std::string> wanted;
    bool list = false, sawGet = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (StartsNoCase(a, "/node:")) {
            // 6 is the length of "/node:".
            node = a.substr(6);
        } else if (StartsNoCase(a, "/namespace:")) {
            // 11 is the length of "/namespace:".
            ns = a.substr(11);
            // wmic writes the namespace as \\root\cimv2: a root, not a machine.
            while (!ns.empty() && (ns[0] == '\\' || ns[0] == '/')) ns.erase(0, 1);
        } else if (StartsNoCase(a, "/format:")) {
            // Only the list format is accepted; any other /format value exits through Usage.
            if (!EqualsNoCase(a.substr(8), "list")) return Usage();
            list = true;
        } else if (EqualsNoCase(a, "path") && i + 1 < argc) {
            cls = argv[++i];
        } else if (EqualsNoCase(a, "get")) {
            sawGet = true;
        } else if (sawGet) {
            std::string cur;
            for (char c : a + ",") {
                if (c == ',') {
                    if (!cur.empty()) wanted.push_back(cur);
                    cur.clear();
                } else {
                    cur += c;
                }
            }
        } else {
            return Usage();
        }
    }
    // Both a class and "get" are required; the property list may be empty.
    if (cls.empty() || !sawGet) return Usage();
    if (!plat::StartOnLocalMachine("wmic")) return 1;
    SessionPtr session;
    if (HRESULT hr = Session::Connect(node, ns, session); FAILED(hr)) return Error(hr);
    ClassPtr klass;
    // Any failure to read the class is reported as WBEM_E_INVALID_CLASS, whatever hr says.
    if (HRESULT hr = session->GetClass(cls, klass); FAILED(hr)) return Error(WBEM_E_INVALID_CLASS);
    EnumResult result;
    if (HRESULT hr = session->Enumerate(cls, result); FAILED(hr)) return Error(hr);

    // Windows' wmic shows the columns in alphabetical order, whatever order they were asked in.
    std::vector<std::string> columns;
    if (wanted.empty()) {
        for (const auto& p : klass->properties) columns.push_back(p.name);
    } else {
        for (const auto& w : wanted) {
            // Each requested name is looked up in the class, so the header uses the class's own
            // spelling. An unknown name stops the run with "Invalid query" under the target's
            // computer name.
            const Property* p = klass->FindProperty(w);
            if (!p) {
                std::fprintf(stderr, "Node - %s\nERROR:\nDescription = Invalid query\n",
                             session->Target()->ComputerName().c_str());
                return 1;
            }
            columns.push_back(p->name);
        }
    }
    // Columns are sorted case-insensitively; unique then drops adjacent repeats, such as the
    // second Name in "get Name,Name".
    std::sort(columns.begin(), columns.end(),
              [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; });
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());

    std::vector<std::vector<std::string>> rows;
    for (const auto& inst : result.items) {
        std::vector<std::string> row;
        for (const auto& c : columns) {
            // A property the instance lacks gives an empty cell.
            const Value* v = inst->Find(c);
            row.push_back(v ? Text(*v) : std::string());
        }
        rows.push_back(std::move(row));
    }
    if (list) {
        // Each instance is preceded by an empty line, and one more follows the last instance when
        // there is any.
        for (std::size_t r = 0; r < rows.size(); ++r) {
            std::cout << "\n";
            for (std::size_t c = 0; c < columns.size(); ++c)
                std::cout << columns[c] << "=" << rows[r][c] << "\n";
        }
        if (!rows.empty()) std::cout << "\n";
    } else if (!rows.empty()) {
        // A column is as wide as its widest cell or its header, plus two spaces. For example,
        // header "Name" with cells "a" and "abcdef" gives width 6, so "Name" is followed by 4
        // spaces.
        std::vector<std::size_t> width(columns.size());
        for (std::size_t c = 0; c < columns.size(); ++c) {
            width[c] = columns[c].size();
            for (const auto& row : rows) width[c] = std::max(width[c], row[c].size());
        }
        auto line = [&](const std::vector<std::string>& cells) {
            std::string out;
            for (std::size_t c = 0; c < cells.size(); ++c)
                out += cells[c] + std::string(width[c] - cells[c].size() + 2, ' ');
            std::cout << out << "\n";
        };
        line(columns);
        for (const auto& row : rows) line(row);
    }
    // The enumeration's final status is checked only after printing, so the instances received are
    // shown before the error.
    if (FAILED(result.end)) return Error(result.end);
    // With no instances the message goes to stderr and the exit code is still 0.
    if (rows.empty()) std::cerr << "No Instance(s) Available.\n";
    return 0;
}
