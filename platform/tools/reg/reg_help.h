// reg's usage pages: one for the tool and one per operation, as Windows' reg prints them for /?.
#pragma once

#include <string_view>

namespace reg {

// True for "/?" and "-?".
bool IsHelpSwitch(std::string_view arg);
// The page of `operation` ("query" ...), or the tool's own page for "" or an unknown operation.
const char* HelpPage(std::string_view operation);

}  // namespace reg
