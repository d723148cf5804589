/*
 * Builds each machine's physical memory from the region files of its memory folder and serves
 * reads from it. Load turns the files into an Image of sorted, non-overlapping regions, with a
 * size of at least the first megabyte. ImageOf caches that Image per machine folder and rebuilds
 * it when the folder, a listed file or the machine's settings change stamp. A refused image is
 * cached as null until something changes. Reads zero-fill first, then copy in the parts of regions
 * they overlap.
 */
#include "platform/devices/memory.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/file_stamp.h"
#include "platform/base/winpath.h"
#include "platform/devices/settings.h"

namespace plat::devices {
namespace {

// Memory below this is the real-mode area (BIOS data, option ROMs, the BIOS itself) that every
// machine has, whatever its folder declares.
constexpr std::uint64_t kLowMemory = 0x100000;

// One file's bytes placed at `start`. End is one past the last byte, so 16 bytes at 0xF0000 end at
// 0xF0010.
struct Region {
    fs::path file;
    std::uint64_t start = 0;
    std::vector<std::uint8_t> bytes;
    std::uint64_t End() const { return start + bytes.size(); }
};

struct Image {
    std::uint64_t size = 0;
    std::vector<Region> regions;  // sorted, not overlapping
};

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    // Only a failure other than reaching the end of the file, such as a file that cannot be
    // opened, is an error.
    if (!in && !in.eof()) throw LoadError(file.string() + ": cannot be read");
    return ss.str();
}

// Hex text: byte pairs separated by white space, comments from ';' or '#' to the end of a line.
std::vector<std::uint8_t> ParseHex(const std::string& text, const fs::path& file) {
    std::vector<std::uint8_t> bytes;
    int line = 1;
    std::size_t i = 0;
    auto digit = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    auto value = [](char c) {
        return c <= '9' ? c - '0' : (std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
    };
    while (i < text.size()) {
        char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == ';' || c == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (digit(c) && i + 1 < text.size() && digit(text[i + 1]) &&
                   (i + 2 == text.size() || !digit(text[i + 2]))) {
            // A byte is exactly two hex digits not followed by a third, so "ABC" or a lone "A" is
            // refused. 'F' then '0' gives 15 * 16 + 0 = 0xF0.
            bytes.push_back(static_cast<std::uint8_t>(value(c) * 16 + value(text[i + 1])));
            i += 2;
        } else {
            throw LoadError(file.string() + ":" + std::to_string(line) +
                            ": expected hexadecimal bytes as pairs of digits");
        }
    }
    return bytes;
}

Image Load(const Machine& machine, const std::vector<fs::path>& files) {
    Image image;
    for (const auto& file : files) {
        std::string stem = file.stem().string(), ext = file.extension().string();
        // The stem is read as hexadecimal, so "F0000.bin" starts at 0xF0000. A stem that already
        // begins with "0x" becomes "0x0x…" and is refused.
        auto start = ParseNumber("0x" + stem);
        bool hex = win::EqualsNoCase(ext, ".hex");
        if (!start || !(hex || win::EqualsNoCase(ext, ".bin")) || !fs::is_regular_file(file))
            throw LoadError(file.string() +
                            ": expected a region file named by its hexadecimal address, "
                            "ending .bin or .hex");
        std::string text = ReadAll(file);
        Region region{
            file, *start,
            hex ? ParseHex(text, file) : std::vector<std::uint8_t>(text.begin(), text.end())};
        if (region.End() < region.start) throw LoadError(file.string() + ": beyond any address");
        image.regions.push_back(std::move(region));
    }
    std::sort(image.regions.begin(), image.regions.end(),
              [](const Region& a, const Region& b) { return a.start < b.start; });
    // Once the regions are sorted by start, comparing each with the one before it finds every
    // overlap. A region may begin exactly where the previous one ends.
    for (std::size_t i = 1; i < image.regions.size(); ++i) {
        if (image.regions[i].start < image.regions[i - 1].End())
            throw LoadError(image.regions[i].file.string() + ": overlaps " +
                            image.regions[i - 1].file.filename().string());
    }
    std::uint64_t end = image.regions.empty() ? 0 : image.regions.back().End();
    // Regions ending at 0x1000 still give a size of 0x100000, and one ending at 0x200000 gives
    // 0x200000. A declared [memory] size may enlarge this but never cut it.
    image.size = std::max(kLowMemory, end);
    if (auto declared = machine.Setting("memory", "size")) {
        auto size = ParseNumber(*declared);
        if (!size || *size < image.size)
            throw LoadError((machine.Folder() / "machine.ini").string() +
                            ": [memory] size: expected a number of bytes covering every region "
                            "and the first megabyte");
        image.size = *size;
    }
    return image;
}

// `loaded` tells a never-loaded entry from a refused one, whose image is null. The stamps are
// those the image was built from.
struct Cached {
    bool loaded = false;
    FileStamp dirStamp, iniStamp;
    std::vector<std::pair<fs::path, FileStamp>> files;
    std::shared_ptr<const Image> image;  // null: refused
};

std::mutex gMutex;
std::map<std::string, Cached> gCache;

// The machine's image, loaded again when its files or machine.ini changed.
std::shared_ptr<const Image> ImageOf(const Machine& machine) {
    fs::path dir = machine.DataPath("memory");
    // Through the machine, so that [memory] size is read as the stamp says.
    FileStamp dirStamp = FileStamp::Of(dir), iniStamp = machine.LookAgain();
    std::lock_guard lock(gMutex);
    Cached& cached = gCache[machine.Folder().string()];
    // The folder's stamp catches files added or removed, each file's own stamp catches one edited
    // in place, and the ini stamp catches a changed [memory] size.
    bool fresh = cached.loaded && cached.dirStamp == dirStamp && cached.iniStamp == iniStamp &&
                 std::all_of(cached.files.begin(), cached.files.end(),
                             [](const auto& f) { return FileStamp::Of(f.first) == f.second; });
    if (fresh) return cached.image;
    std::vector<fs::path> files;
    std::error_code ec;
    if (dirStamp.exists) {
        for (const auto& entry : fs::directory_iterator(dir, ec)) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
    }
    // The entry is reset and stamped before loading, so a refusal is cached too and the same bad
    // files are not loaded again until a stamp changes.
    cached = Cached{true, dirStamp, iniStamp, {}, nullptr};
    for (const auto& file : files) cached.files.emplace_back(file, FileStamp::Of(file));
    try {
        if (ec) throw LoadError(dir.string() + ": cannot be listed");
        cached.image = std::make_shared<const Image>(Load(machine, files));
    } catch (const LoadError& e) {
        ReportOnce(e.what());
    }
    return cached.image;
}

}  // namespace

bool ReadPhysicalMemory(const Machine& machine, std::uint64_t address,
                        std::span<std::uint8_t> out) {
    auto image = ImageOf(machine);
    // Written as a subtraction so that address + size cannot wrap. With a size of 0x100000, 16
    // bytes at 0xFFFF0 pass and 17 fail, and `out` is untouched unless they pass.
    if (!image || address > image->size || out.size() > image->size - address) return false;
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    std::uint64_t end = address + out.size();
    for (const auto& region : image->regions) {
        // Reading 16 bytes at 0xF0008 against a region from 0xF0000 to 0xF0010 copies region bytes
        // 8 to 15 into out[0..7] and leaves out[8..15] zero.
        std::uint64_t from = std::max(address, region.start), to = std::min(end, region.End());
        // An empty region or an empty read has no bytes to copy and may have no buffer either.
        if (from >= to) continue;
        std::memcpy(out.data() + (from - address), region.bytes.data() + (from - region.start),
                    to - from);
    }
    return true;
}

std::uint64_t PhysicalMemorySize(const Machine& machine) {
    auto image = ImageOf(machine);
    return image ? image->size : 0;
}

}  // namespace plat::devices
