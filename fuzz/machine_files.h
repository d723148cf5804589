// What the harnesses of the machine-folder stand-ins share: an input that packs several files of
// a machine folder, and the scratch machine they are written into.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/testing/scratch.h"

namespace kal::fuzz {

// One file of a packed input: its path in the machine folder and its bytes.
struct PackedFile {
    std::string path;
    std::string_view bytes;
};

// The files of an input packed as fuzz/run.sh packs seeds: each file is a line "== PATH" after a
// line feed, followed by its bytes up to the next such line. Bytes before the first are ignored.
std::vector<PackedFile> Unpack(std::string_view input);

// The input as the harness's text or bytes.
inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A machine of a scratch network of its own, made the process's machine for the harness's life.
class FuzzMachine {
  public:
    // A copy of a machine of samples/network, or a new Windows XP machine when `sample` is empty.
    explicit FuzzMachine(std::string_view name, std::string_view sample = {},
                         std::string_view os = "XP");

    const plat::MachinePtr& Get() const { return machine_; }
    plat::testing::ScratchNetwork& Network() { return net_; }

    // Writes one file of the folder. Each file written gets a time stamp of its own, so that a
    // loader that rereads a file when its stamp changed sees every new input.
    void Write(std::string_view path, std::string_view bytes);
    // Removes `folders` (and the journal) and writes the packed files that lie below one of
    // them; other paths, and paths that climb out of the folder, are passed over.
    void Replace(std::initializer_list<std::string_view> folders,
                 const std::vector<PackedFile>& files);

  private:
    plat::testing::ScratchNetwork net_;
    plat::MachinePtr machine_;
};

}  // namespace kal::fuzz
