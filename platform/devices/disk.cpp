// \\.\PhysicalDriveN: the requests a disk driver answers, from the drive's files in the machine
// folder's devices/PhysicalDriveN/ (README.md).
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "platform/devices/io.h"
#include "platform/devices/settings.h"

namespace plat::devices {

namespace {

constexpr win::DWORD IOCTL_DISK_GET_DRIVE_GEOMETRY = 0x00070000;
constexpr win::DWORD IOCTL_DISK_GET_DRIVE_LAYOUT = 0x0007400C;

constexpr std::size_t kGeometrySize = 24;
constexpr std::size_t kLayoutHeader = 8;
constexpr std::size_t kPartitionEntry = 32;

// A number of the file, 0 when the key is absent; a malformed one refuses the request.
bool Number(const IniFile& ini, const std::string& file, std::string_view section,
            std::string_view key, std::uint64_t& out) {
    auto text = ini.Get(section, key);
    out = 0;
    if (!text) return true;
    auto value = ParseNumber(*text);
    if (!value) {
        ReportOnce(file + ": [" + std::string(section) + "] " + std::string(key) +
                   ": expected a number");
        return false;
    }
    out = *value;
    return true;
}

bool Flag(const IniFile& ini, std::string_view section, std::string_view key) {
    auto text = ini.Get(section, key);
    return text && (*text == "yes" || *text == "true" || *text == "1");
}

template <class T>
void Store(std::span<std::uint8_t> out, std::size_t offset, T value) {
    std::memcpy(out.data() + offset, &value, sizeof value);
}

IoReply Geometry(const IniFile& ini, const std::string& file, std::span<std::uint8_t> out) {
    if (out.size() < kGeometrySize) return IoFailure(win::ERROR_INSUFFICIENT_BUFFER);
    std::uint64_t cylinders, media, tracks, sectors, bytes;
    if (!Number(ini, file, "geometry", "cylinders", cylinders) ||
        !Number(ini, file, "geometry", "media_type", media) ||
        !Number(ini, file, "geometry", "tracks_per_cylinder", tracks) ||
        !Number(ini, file, "geometry", "sectors_per_track", sectors) ||
        !Number(ini, file, "geometry", "bytes_per_sector", bytes))
        return IoFailure(win::ERROR_GEN_FAILURE);
    Store(out, 0, static_cast<std::int64_t>(cylinders));
    Store(out, 8, static_cast<win::DWORD>(media));
    Store(out, 12, static_cast<win::DWORD>(tracks));
    Store(out, 16, static_cast<win::DWORD>(sectors));
    Store(out, 20, static_cast<win::DWORD>(bytes));
    return IoReply{win::ERROR_SUCCESS, kGeometrySize};
}

// The partition table: [partition1], [partition2] ... in table order.
IoReply Layout(const IniFile& ini, const std::string& file, std::span<std::uint8_t> out) {
    std::vector<std::string> sections;
    for (int n = 1; !ini.Section("partition" + std::to_string(n)).empty(); ++n)
        sections.push_back("partition" + std::to_string(n));
    std::size_t size = kLayoutHeader + sections.size() * kPartitionEntry;
    if (out.size() < size) return IoFailure(win::ERROR_INSUFFICIENT_BUFFER);
    std::uint64_t signature;
    if (!Number(ini, file, "layout", "signature", signature))
        return IoFailure(win::ERROR_GEN_FAILURE);
    std::memset(out.data(), 0, size);
    Store(out, 0, static_cast<win::DWORD>(sections.size()));
    Store(out, 4, static_cast<win::DWORD>(signature));
    win::DWORD number = 0;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const std::string& s = sections[i];
        std::uint64_t type, start, length, hidden;
        if (!Number(ini, file, s, "type", type) || !Number(ini, file, s, "start", start) ||
            !Number(ini, file, s, "length", length) ||
            !Number(ini, file, s, "hidden_sectors", hidden))
            return IoFailure(win::ERROR_GEN_FAILURE);
        bool recognized = Flag(ini, s, "recognized");
        std::size_t at = kLayoutHeader + i * kPartitionEntry;
        Store(out, at, static_cast<std::int64_t>(start));
        Store(out, at + 8, static_cast<std::int64_t>(length));
        Store(out, at + 16, static_cast<win::DWORD>(hidden));
        Store(out, at + 20, recognized ? ++number : win::DWORD{0});
        out[at + 24] = static_cast<std::uint8_t>(type);
        out[at + 25] = Flag(ini, s, "boot") ? 1 : 0;
        out[at + 26] = recognized ? 1 : 0;
    }
    return IoReply{win::ERROR_SUCCESS, static_cast<win::DWORD>(size)};
}

}  // namespace

IoReply PhysicalDriveIo(const IoRequest& request) {
    if (request.code != IOCTL_DISK_GET_DRIVE_GEOMETRY &&
        request.code != IOCTL_DISK_GET_DRIVE_LAYOUT)
        return IoFailure(win::ERROR_INVALID_FUNCTION);
    fs::path path = request.machine.Folder() / "devices" /
                    ("PhysicalDrive" + std::string(request.unit)) / "disk.ini";
    std::error_code ec;
    // A drive that has no geometry file answers as a drive without media.
    if (!fs::exists(path, ec)) return IoFailure(win::ERROR_NOT_READY);
    IniFile ini;
    try {
        ini = IniFile::Load(path);
    } catch (const LoadError& e) {
        ReportOnce(e.what());
        return IoFailure(win::ERROR_GEN_FAILURE);
    }
    if (request.code == IOCTL_DISK_GET_DRIVE_GEOMETRY)
        return Geometry(ini, path.string(), request.out);
    return Layout(ini, path.string(), request.out);
}

}  // namespace plat::devices
