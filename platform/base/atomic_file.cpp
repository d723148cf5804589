/*
 * Writes the text to a temporary file beside the target, then renames it over the target; a failed
 * write or rename removes the temporary and returns false.
 */
#include "platform/base/atomic_file.h"

#include <unistd.h>

#include <fstream>
#include <string>

namespace plat {

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view text) {
    std::filesystem::path tmp = file;
    // The process id keeps two processes that write the same file from sharing one temporary.
    tmp += ".tmp" + std::to_string(::getpid());
    std::error_code ec;
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        if (!out) {
            std::filesystem::remove(tmp, ec);
            return false;
        }
    }
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(tmp, ignored);
        return false;
    }
    return true;
}

}  // namespace plat
