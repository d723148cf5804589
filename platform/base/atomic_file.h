// Replaces a machine file whole: the text goes to a temporary file of this process beside it,
// which is then renamed over the file, so that a reader sees the old file or the new, never half.
#pragma once

#include <filesystem>
#include <string_view>

namespace plat {

// False, with the file unchanged and no temporary left, when the text could not be written.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view text);

}  // namespace plat
