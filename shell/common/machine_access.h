// What both access controls do alike with the product key of a machine and with the
// installation's programs.
#pragma once

#include <cstddef>
#include <string>

namespace kal::shell {

// The version subkey's path on `machine` ("" is this machine) with "\" and `subKey` behind it
// (an empty subkey addresses the version subkey itself); refused when it would not fit
// `pathSize` bytes.
bool VersionKeyPath(const std::string& machine, const std::string& subKey, std::size_t pathSize,
                    std::string& path);
// The value `valueName` of that key as text, up to its first NUL, whatever its type; a value
// larger than `valueSize` bytes is refused.
bool ReadVersionText(const std::string& machine, const std::string& subKey, const char* valueName,
                     std::size_t pathSize, std::size_t valueSize, std::string& text);

// This machine's `PathName` (256 bytes) as the folder of a program to start: refused when it
// holds a quote, which would end the quotes around the program and let the value name another
// program and its arguments.
bool ReadProgramFolder(std::string& folder);
// Starts a command line as the controls start their programs: no inherited handles, the
// default error mode, the caller's environment and folder; keeps no handle. A line longer than
// 255 characters is refused.
bool StartProgram(std::string commandLine);

}  // namespace kal::shell
