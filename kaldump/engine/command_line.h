// KALDump's command line: the program name, optionally followed by the machine to export.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kal::dump {

// Slot 0 is never filled; slots 1 to n hold the n arguments; slot n + 1 exists unset.
using ArgumentList = std::vector<std::optional<std::string>>;

// Splits the arguments at blanks and tabs into at most `maxArgs` words; quotation marks have
// no meaning.
ArgumentList SplitCommandLine(std::string_view arguments, int maxArgs = 10);

// The arguments of a full command line: what follows the program's own name (quoted or up to
// the first blank or tab).
std::string_view CommandArguments(std::string_view commandLine);

}  // namespace kal::dump
