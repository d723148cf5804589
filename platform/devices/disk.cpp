// Physical drives: \\.\PhysicalDriveN of Windows NT and \\.\SMARTVSD, the SMART driver of
// Windows 9x. A drive's files are devices/PhysicalDriveN/drive.ini (its place on the IDE bus,
// geometry and partition table) and drive.skdump (the recorded drive that answers the SMART
// requests); README.md.
#include "platform/devices/disk.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/winpath.h"
#include "platform/devices/io.h"
#include "platform/devices/settings.h"

namespace plat::devices {

namespace {

using namespace win;

constexpr std::size_t kCommandInSize = sizeof(SENDCMDINPARAMS) - 1;  // as the system sends it
constexpr std::size_t kReplyHeader = offsetof(SENDCMDOUTPARAMS, bBuffer);
constexpr std::size_t kSectorSize = READ_ATTRIBUTE_BUFFER_SIZE;
constexpr std::size_t kLayoutHeader = offsetof(DRIVE_LAYOUT_INFORMATION, PartitionEntry);
constexpr int kIdePositions = 4;

constexpr std::string_view kDrivePrefix = "PhysicalDrive";

// The requests a drive can refuse, by their words in drive.ini. The version request is the
// driver's, failed through [devices.fail] of machine.ini.
enum class Request { Enable, Data, Thresholds, Identify };
struct RequestWord {
    std::string_view word;
    Request request;
    const char* chunk;  // the recording's page that answers it
};
constexpr RequestWord kRequests[] = {
    {"enable", Request::Enable, nullptr},
    {"data", Request::Data, "SMDT"},
    {"thresholds", Request::Thresholds, "SMTH"},
    {"identify", Request::Identify, "IDFY"},
};

struct Drive {
    int position = -1;  // 0-3 on the IDE bus, -1 off it
    bool atapi = false;
    std::set<Request> refused;
    std::map<std::string, std::vector<BYTE>> pages;  // the recording's chunks by tag
};

std::vector<BYTE> ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw LoadError(file.string() + ": cannot be read");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::optional<int> UnitNumber(std::string_view name) {
    if (name.size() <= kDrivePrefix.size() ||
        !win::EqualsNoCase(name.substr(0, kDrivePrefix.size()), kDrivePrefix))
        return std::nullopt;
    int unit = 0;
    for (char c : name.substr(kDrivePrefix.size())) {
        if (!std::isdigit(static_cast<unsigned char>(c)) || unit > 999) return std::nullopt;
        unit = unit * 10 + (c - '0');
    }
    return unit;
}

fs::path DriveFolder(const IoRequest& q, std::string_view unit) {
    return q.machine.DataPath("devices") / (std::string(kDrivePrefix) + std::string(unit));
}

// A number of drive.ini, 0 when the key is absent. Throws LoadError when it is malformed.
std::uint64_t Number(const IniFile& ini, const fs::path& file, std::string_view section,
                     std::string_view key) {
    auto text = ini.Get(section, key);
    if (!text) return 0;
    auto value = ParseNumber(*text);
    if (!value)
        throw LoadError(file.string() + ": [" + std::string(section) + "] " + std::string(key) +
                        ": expected a number");
    return *value;
}

// yes or no (absent: no). Throws LoadError for any other word.
bool Flag(const IniFile& ini, const fs::path& file, std::string_view section,
          std::string_view key) {
    auto text = ini.Get(section, key);
    if (!text || win::EqualsNoCase(*text, "no")) return false;
    if (win::EqualsNoCase(*text, "yes")) return true;
    throw LoadError(file.string() + ": [" + std::string(section) + "] " + std::string(key) +
                    ": expected yes or no");
}

// The drive of devices/PhysicalDriveN/: drive.ini's [ide] and drive.skdump. Throws LoadError.
Drive ReadDrive(const fs::path& folder, int unit) {
    Drive d;
    d.position = unit < kIdePositions ? unit : -1;
    fs::path file = folder / "drive.ini";
    IniFile ini = IniFile::Load(file);
    if (auto position = ini.Get("ide", "position")) {
        auto n = ParseNumber(*position);
        if (win::EqualsNoCase(*position, "none"))
            d.position = -1;
        else if (n && *n < kIdePositions)
            d.position = static_cast<int>(*n);
        else
            throw LoadError(file.string() + ": [ide] position: expected 0 to 3 or none");
    }
    d.atapi = Flag(ini, file, "ide", "atapi");
    if (auto refuse = ini.Get("ide", "refuse")) {
        std::string_view rest = *refuse;
        while (!rest.empty()) {
            std::size_t end = rest.find_first_of(", ");
            std::string_view word = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
            if (word.empty()) continue;
            bool known = false;
            for (const auto& r : kRequests) {
                if (win::EqualsNoCase(r.word, word)) {
                    d.refused.insert(r.request);
                    known = true;
                }
            }
            if (!known)
                throw LoadError(file.string() + ": [ide] refuse: " + std::string(word) +
                                ": expected enable, data, thresholds or identify");
        }
    }
    std::error_code ec;
    if (fs::exists(folder / "drive.skdump", ec)) d.pages = ReadRecording(folder / "drive.skdump");
    return d;
}

// The IDE drives a request can reach: the handle's own drive (NT) or every drive folder of the
// machine (the 9x SMART driver), by IDE position. Throws LoadError.
std::map<int, Drive> IdeDrives(const IoRequest& q) {
    std::map<int, Drive> drives;
    auto add = [&](const fs::path& folder, int unit) {
        Drive d = ReadDrive(folder, unit);
        int position = d.position;
        if (position < 0) return;
        if (!drives.emplace(position, std::move(d)).second)
            throw LoadError(folder.string() + ": a second drive at IDE position " +
                            std::to_string(position));
    };
    if (!q.unit.empty()) {
        auto unit = UnitNumber(std::string(kDrivePrefix) + std::string(q.unit));
        if (unit) add(DriveFolder(q, q.unit), *unit);
        return drives;
    }
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(q.machine.DataPath("devices"), ec)) {
        auto unit = UnitNumber(entry.path().filename().string());
        if (unit && entry.is_directory(ec)) add(entry.path(), *unit);
    }
    return drives;
}

IoReply Version(const IoRequest& q, const std::map<int, Drive>& drives) {
    GETVERSIONINPARAMS version{};
    if (q.out.size() < sizeof version) return IoFailure(ERROR_INSUFFICIENT_BUFFER);
    version.bVersion = 1;
    version.bRevision = 1;
    for (const auto& [position, d] : drives)
        version.bIDEDeviceMap |=
            static_cast<BYTE>((1u << position) | (d.atapi ? 1u << (position + 4) : 0u));
    version.fCapabilities = CAP_ATA_ID_CMD | CAP_ATAPI_ID_CMD | CAP_SMART_CMD;
    std::memcpy(q.out.data(), &version, sizeof version);
    return IoReply{ERROR_SUCCESS, sizeof version};
}

// Which request a command block is, or nothing for a command the drive aborts.
std::optional<Request> Decode(const SENDCMDINPARAMS& in, bool send) {
    const IDEREGS& r = in.irDriveRegs;
    if (r.bCommandReg == ID_CMD && !send) return Request::Identify;
    if (r.bCommandReg != SMART_CMD || r.bCylLowReg != SMART_CYL_LOW ||
        r.bCylHighReg != SMART_CYL_HI)
        return std::nullopt;
    if (send) return r.bFeaturesReg == ENABLE_SMART ? std::optional(Request::Enable) : std::nullopt;
    if (r.bFeaturesReg == READ_ATTRIBUTES) return Request::Data;
    if (r.bFeaturesReg == READ_THRESHOLDS) return Request::Thresholds;
    return std::nullopt;
}

// A drive's refusal (an aborted command): the driver gives no reply.
IoReply Refused() {
    return IoFailure(ERROR_GEN_FAILURE);
}

IoReply Command(const IoRequest& q, const std::map<int, Drive>& drives, bool send) {
    if (q.in.size() < kCommandInSize) return IoFailure(ERROR_INSUFFICIENT_BUFFER);
    SENDCMDINPARAMS in{};
    std::memcpy(&in, q.in.data(), kCommandInSize);
    // The disk driver sends a command to its own drive whatever the drive number says; only
    // the 9x driver, which serves the whole bus, is steered by it.
    auto drive = q.unit.empty() ? drives.find(in.bDriveNumber) : drives.begin();
    if (drive == drives.end()) return IoFailure(ERROR_INVALID_PARAMETER);
    const Drive& d = drive->second;
    auto request = Decode(in, send);
    // An ATAPI device aborts these ATA commands; a drive whose recording lacks the page has
    // nothing to give, and one without a SMART data page has no SMART to enable.
    if (!request || d.atapi || d.refused.count(*request)) return Refused();
    const std::vector<BYTE>* page = nullptr;
    for (const auto& r : kRequests) {
        if (r.request != *request || !r.chunk) continue;
        auto it = d.pages.find(r.chunk);
        if (it == d.pages.end()) return Refused();
        page = &it->second;
    }
    if (*request == Request::Enable && !d.pages.count("SMDT")) return Refused();
    std::size_t size = kReplyHeader + (page ? kSectorSize : 0);
    if (q.out.size() < size) return IoFailure(ERROR_INSUFFICIENT_BUFFER);
    SENDCMDOUTPARAMS header{};
    header.cBufferSize = page ? static_cast<DWORD>(kSectorSize) : 0;
    std::memcpy(q.out.data(), &header, kReplyHeader);
    if (page) std::memcpy(q.out.data() + kReplyHeader, page->data(), kSectorSize);
    return IoReply{ERROR_SUCCESS, static_cast<DWORD>(size)};
}

IoReply Geometry(const IniFile& ini, const fs::path& file, std::span<BYTE> out) {
    DISK_GEOMETRY g{};
    if (out.size() < sizeof g) return IoFailure(ERROR_INSUFFICIENT_BUFFER);
    g.Cylinders = static_cast<std::int64_t>(Number(ini, file, "geometry", "cylinders"));
    g.MediaType = static_cast<DWORD>(Number(ini, file, "geometry", "media_type"));
    g.TracksPerCylinder = static_cast<DWORD>(Number(ini, file, "geometry", "tracks_per_cylinder"));
    g.SectorsPerTrack = static_cast<DWORD>(Number(ini, file, "geometry", "sectors_per_track"));
    g.BytesPerSector = static_cast<DWORD>(Number(ini, file, "geometry", "bytes_per_sector"));
    std::memcpy(out.data(), &g, sizeof g);
    return IoReply{ERROR_SUCCESS, sizeof g};
}

// The partition table: [partition1], [partition2] ... in table order.
IoReply Layout(const IniFile& ini, const fs::path& file, std::span<BYTE> out) {
    std::vector<PARTITION_INFORMATION> entries;
    DWORD number = 0;
    for (int n = 1;; ++n) {
        std::string s = "partition" + std::to_string(n);
        if (ini.Section(s).empty()) break;
        PARTITION_INFORMATION p{};
        p.PartitionType = static_cast<BYTE>(Number(ini, file, s, "type"));
        p.StartingOffset = static_cast<std::int64_t>(Number(ini, file, s, "start"));
        p.PartitionLength = static_cast<std::int64_t>(Number(ini, file, s, "length"));
        p.HiddenSectors = static_cast<DWORD>(Number(ini, file, s, "hidden_sectors"));
        p.BootIndicator = Flag(ini, file, s, "boot");
        p.RecognizedPartition = Flag(ini, file, s, "recognized");
        p.PartitionNumber = p.RecognizedPartition ? ++number : 0;
        entries.push_back(p);
    }
    auto signature = static_cast<DWORD>(Number(ini, file, "layout", "signature"));
    std::size_t size = kLayoutHeader + entries.size() * sizeof(PARTITION_INFORMATION);
    if (out.size() < size) return IoFailure(ERROR_INSUFFICIENT_BUFFER);
    auto count = static_cast<DWORD>(entries.size());
    std::memcpy(out.data(), &count, sizeof count);
    std::memcpy(out.data() + sizeof count, &signature, sizeof signature);
    if (!entries.empty())
        std::memcpy(out.data() + kLayoutHeader, entries.data(),
                    entries.size() * sizeof(PARTITION_INFORMATION));
    return IoReply{ERROR_SUCCESS, static_cast<DWORD>(size)};
}

// The disk driver's own requests, on \\.\PhysicalDriveN only. Throws LoadError.
IoReply DiskRequest(const IoRequest& q) {
    if (q.unit.empty()) return IoFailure(ERROR_INVALID_FUNCTION);
    fs::path file = DriveFolder(q, q.unit) / "drive.ini";
    IniFile ini = IniFile::Load(file);
    // A drive that declares no geometry answers as a drive without media.
    if (ini.Section("geometry").empty()) return IoFailure(ERROR_NOT_READY);
    if (q.code == IOCTL_DISK_GET_DRIVE_GEOMETRY) return Geometry(ini, file, q.out);
    return Layout(ini, file, q.out);
}

IoReply SmartRequest(const IoRequest& q) {
    std::map<int, Drive> drives = IdeDrives(q);
    if (q.code == SMART_GET_VERSION) return Version(q, drives);
    return Command(q, drives, q.code == SMART_SEND_DRIVE_COMMAND);
}

}  // namespace

std::map<std::string, std::vector<BYTE>> ParseRecording(std::span<const BYTE> bytes,
                                                        const std::string& name) {
    std::map<std::string, std::vector<BYTE>> pages;
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < 8) throw LoadError(name + ": a chunk header cut short");
        std::string tag(reinterpret_cast<const char*>(bytes.data() + at), 4);
        std::size_t length = std::size_t{bytes[at + 4]} << 24 | std::size_t{bytes[at + 5]} << 16 |
                             std::size_t{bytes[at + 6]} << 8 | std::size_t{bytes[at + 7]};
        at += 8;
        if (bytes.size() - at < length) throw LoadError(name + ": chunk " + tag + " cut short");
        bool page = tag == "IDFY" || tag == "SMDT" || tag == "SMTH";
        if (page && length != kSectorSize)
            throw LoadError(name + ": chunk " + tag + " is not 512 bytes");
        auto chunk = bytes.subspan(at, length);
        pages[tag].assign(chunk.begin(), chunk.end());
        at += length;
    }
    return pages;
}

std::map<std::string, std::vector<BYTE>> ReadRecording(const fs::path& file) {
    return ParseRecording(ReadBytes(file), file.string());
}

IoReply PhysicalDriveIo(const IoRequest& q) {
    bool disk = q.code == IOCTL_DISK_GET_DRIVE_GEOMETRY || q.code == IOCTL_DISK_GET_DRIVE_LAYOUT;
    bool smart = q.code == SMART_GET_VERSION || q.code == SMART_SEND_DRIVE_COMMAND ||
                 q.code == SMART_RCV_DRIVE_DATA;
    if (!disk && !smart) return IoFailure(ERROR_INVALID_FUNCTION);
    try {
        return disk ? DiskRequest(q) : SmartRequest(q);
    } catch (const LoadError& e) {
        ReportOnce(e.what());
        return IoFailure(ERROR_GEN_FAILURE);
    }
}

}  // namespace plat::devices
