/*
 * Splits a command line into the arguments after the program name. CommandArguments drops the
 * name, quoted or up to the first blank or tab, and SplitCommandLine cuts the rest at blanks and
 * tabs into the numbered slots of an ArgumentList.
 */
#include "kaldump/engine/command_line.h"

namespace kal::dump {

ArgumentList SplitCommandLine(std::string_view arguments, int maxArgs) {
    ArgumentList list(static_cast<std::size_t>(maxArgs < 0 ? 0 : maxArgs) + 1);
    std::size_t n = 0;
    bool inArgument = false;
    for (char c : arguments) {
        if (c == ' ' || c == '\t') {
            inArgument = false;
            continue;
        }
        if (!inArgument) {
            if (n == list.size() - 1) break;
            ++n;
            inArgument = true;
            list[n].emplace();
        }
        *list[n] += c;
    }
    // Keeps slots 0 to n plus one unset slot after them, growing the list when all maxArgs slots
    // were used: for "a b", n is 2 and the list ends with 4 slots.
    list.resize(n + 2);
    return list;
}

std::string_view CommandArguments(std::string_view commandLine) {
    std::size_t end;
    if (commandLine.starts_with('"')) {
        end = commandLine.find('"', 1);
        end = end == std::string_view::npos ? commandLine.size() : end + 1;
    } else {
        end = commandLine.find_first_of(" \t");
        if (end == std::string_view::npos) end = commandLine.size();
    }
    return commandLine.substr(end);
}

}  // namespace kal::dump
