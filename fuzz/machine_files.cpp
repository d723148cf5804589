#include "fuzz/machine_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

namespace kal::fuzz {

namespace {

constexpr std::string_view kMarker = "\n== ";
constexpr std::size_t kMaxFiles = 16;

// A relative path of plain names: nothing that reaches outside the machine folder.
bool PlainPath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.size() > 200) return false;
    std::size_t pos = 0;
    while (pos <= path.size()) {
        std::size_t end = std::min(path.find('/', pos), path.size());
        std::string_view part = path.substr(pos, end - pos);
        if (part.empty() || part == "." || part == ".." ||
            part.find_first_of(std::string_view("\0\\", 2)) != std::string_view::npos)
            return false;
        pos = end + 1;
    }
    return true;
}

}  // namespace

std::vector<PackedFile> Unpack(std::string_view input) {
    std::vector<PackedFile> files;
    std::size_t at = input.find(kMarker);
    while (at != std::string_view::npos && files.size() < kMaxFiles) {
        std::size_t nameStart = at + kMarker.size();
        std::size_t nameEnd = input.find('\n', nameStart);
        if (nameEnd == std::string_view::npos) break;
        std::size_t next = input.find(kMarker, nameEnd);
        std::size_t end = next == std::string_view::npos ? input.size() : next;
        // The bytes start after the name's line feed, which the next marker may share.
        std::size_t begin = std::min(nameEnd + 1, end);
        files.push_back({std::string(input.substr(nameStart, nameEnd - nameStart)),
                         input.substr(begin, end - begin)});
        at = next;
    }
    return files;
}

FuzzMachine::FuzzMachine(std::string_view name, std::string_view sample, std::string_view os) {
    machine_ = sample.empty()
                   ? net_.AddMachine(name, os)
                   : net_.CopyMachine(
                         plat::testing::SourcePath("samples/network") / std::string(sample), name);
    net_.UseMachine(name);
}

void FuzzMachine::Write(std::string_view path, std::string_view bytes) {
    static std::int64_t stamp = 1'000'000'000;
    // Two files of one input need not fit one folder (one named as the other's folder): the
    // one that cannot be written is left out.
    std::error_code ec;
    plat::fs::create_directories((machine_->Folder() / path).parent_path(), ec);
    if (ec) return;
    net_.WriteFile(machine_, path, bytes);
    // The file and every folder up to the machine's, as a folder's stamp tells a loader that
    // files came or went.
    timespec times[2] = {{++stamp, 0}, {stamp, 0}};
    for (plat::fs::path p = machine_->Folder() / path; p != machine_->Folder(); p = p.parent_path())
        ::utimensat(AT_FDCWD, p.c_str(), times, 0);
}

void FuzzMachine::Replace(std::initializer_list<std::string_view> folders,
                          const std::vector<PackedFile>& files) {
    std::error_code ec;
    plat::fs::remove(machine_->DataPath("journal.log"), ec);
    for (std::string_view folder : folders) plat::fs::remove_all(machine_->DataPath(folder), ec);
    for (const PackedFile& f : files) {
        bool below = std::any_of(folders.begin(), folders.end(), [&](std::string_view folder) {
            return f.path == folder ||
                   (f.path.starts_with(folder) && f.path.size() > folder.size() &&
                    f.path[folder.size()] == '/');
        });
        if (below && PlainPath(f.path)) Write(f.path, f.bytes);
    }
}

}  // namespace kal::fuzz
