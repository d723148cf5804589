// Physical drives from their machine-folder files: drive.ini (IDE place, geometry, partition
// table) and the recorded drive.skdump, packed as devices/PhysicalDriveN/... Every request the
// system makes goes through \\.\PhysicalDriveN of an XP machine and through the SMART driver of
// a Windows 98 machine, into output blocks of exactly the size given; a reply stays inside its
// block and a page answered is the recording's page.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fuzz/check.h"
#include "fuzz/machine_files.h"
#include "platform/base/errors.h"
#include "platform/devices/devices.h"
#include "platform/devices/disk.h"
#include "platform/devices/io.h"

using namespace win;

using kal::fuzz::Check;
using kal::fuzz::CheckEnded;

namespace {

constexpr int kDrives = 2;
// The command's size without the one-byte buffer that ends SENDCMDINPARAMS; SmartRequests also
// sends one byte less to try a short input.
constexpr DWORD kCommandSize = sizeof(SENDCMDINPARAMS) - 1;
// Bytes before a reply's data; a full page reply is this plus 512.
constexpr std::size_t kReplyHeader = offsetof(SENDCMDOUTPARAMS, bBuffer);

// One request into an output block of `outSize` bytes; the reply's bytes, or none.
std::optional<std::vector<BYTE>> Ask(HANDLE h, DWORD code, const void* in, DWORD inSize,
                                     DWORD outSize) {
    std::vector<BYTE> input(static_cast<const BYTE*>(in), static_cast<const BYTE*>(in) + inSize);
    // The output is prefilled with 0xEE and the count with 0xFFFFFFFF, so a successful call that
    // leaves the count unset fails the check below.
    std::vector<BYTE> out(outSize, 0xEE);
    DWORD returned = 0xFFFFFFFF;
    if (!DeviceIoControl(h, code, input.data(), inSize, out.data(), outSize, &returned, nullptr))
        return std::nullopt;
    Check(returned <= outSize);
    out.resize(returned);
    return out;
}

SENDCMDINPARAMS Command(BYTE command, BYTE feature, BYTE driveNumber) {
    // Zero-initialised, so every register and field not set here is 0.
    SENDCMDINPARAMS in{};
    in.cBufferSize = READ_ATTRIBUTE_BUFFER_SIZE;
    in.irDriveRegs.bFeaturesReg = feature;
    in.irDriveRegs.bCylLowReg = SMART_CYL_LOW;
    in.irDriveRegs.bCylHighReg = SMART_CYL_HI;
    in.irDriveRegs.bCommandReg = command;
    in.bDriveNumber = driveNumber;
    return in;
}

// The recording of the drive that answers, when it can be read.
std::map<std::string, std::vector<BYTE>> Recording(const plat::Machine& m, int unit) {
    try {
        return plat::devices::ReadRecording(
            m.DataPath("devices/PhysicalDrive" + std::to_string(unit) + "/drive.skdump"));
    } catch (const plat::LoadError&) {
        // A recording that throws LoadError gives an empty map, and SmartRequests then compares no
        // page.
        return {};
    }
}

void SmartRequests(HANDLE h, BYTE driveNumber,
                   const std::map<std::string, std::vector<BYTE>>& pages) {
    // The version reply is asked for into a block of exactly its size, then one byte short.
    Ask(h, SMART_GET_VERSION, nullptr, 0, sizeof(GETVERSIONINPARAMS));
    Ask(h, SMART_GET_VERSION, nullptr, 0, sizeof(GETVERSIONINPARAMS) - 1);
    SENDCMDINPARAMS enable = Command(SMART_CMD, ENABLE_SMART, driveNumber);
    Ask(h, SMART_SEND_DRIVE_COMMAND, &enable, kCommandSize, kReplyHeader);
    struct {
        BYTE command, feature;
        const char* chunk;
    } const kReads[] = {{SMART_CMD, READ_ATTRIBUTES, "SMDT"},
                        {SMART_CMD, READ_THRESHOLDS, "SMTH"},
                        {ID_CMD, 0, "IDFY"}};
    for (const auto& r : kReads) {
        SENDCMDINPARAMS in = Command(r.command, r.feature, driveNumber);
        // Each read goes three ways: input one byte short, output one byte short of a full page,
        // then both exact; only the last reply is compared with the recording.
        Ask(h, SMART_RCV_DRIVE_DATA, &in, kCommandSize - 1, kReplyHeader + 512);
        Ask(h, SMART_RCV_DRIVE_DATA, &in, kCommandSize, kReplyHeader + 511);
        auto reply = Ask(h, SMART_RCV_DRIVE_DATA, &in, kCommandSize, kReplyHeader + 512);
        auto page = pages.find(r.chunk);
        // The comparison needs a full header-plus-512 reply and a recorded page under the
        // request's chunk name.
        if (reply && page != pages.end() && reply->size() == kReplyHeader + 512)
            Check(std::memcmp(reply->data() + kReplyHeader, page->second.data(), 512) == 0);
    }
}

void DiskRequests(HANDLE h) {
    // Geometry into no room, 23 bytes and 24 bytes; these replies are only bound-checked in Ask.
    for (DWORD size : {DWORD{0}, DWORD{23}, DWORD{24}})
        Ask(h, IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, size);
    for (DWORD size : {DWORD{0}, DWORD{8}, DWORD{40}, DWORD{8 + 32 * 4}, DWORD{4096}}) {
        auto layout = Ask(h, IOCTL_DISK_GET_DRIVE_LAYOUT, nullptr, 0, size);
        if (!layout) continue;
        DWORD count;
        // A layout reply holds at least the 8-byte header, whose first DWORD is the entry count,
        // and its size must match that count exactly: a count of 2 means 8 + 2 *
        // sizeof(PARTITION_INFORMATION) bytes.
        Check(layout->size() >= 8);
        std::memcpy(&count, layout->data(), sizeof count);
        Check(layout->size() == 8 + std::size_t{count} * sizeof(PARTITION_INFORMATION));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static kal::fuzz::FuzzMachine nt("NT"), nine("NINE", {}, "98");
    // Runs once: the NT machine gets PhysicalDrive0 and PhysicalDrive1, the other SMARTVSD; later
    // inputs only replace the devices files.
    static bool declared = [] {
        for (int unit = 0; unit < kDrives; ++unit)
            nt.Get()->SetSetting("devices", "PhysicalDrive" + std::to_string(unit), "present");
        nine.Get()->SetSetting("devices", "SMARTVSD", "present");
        return true;
    }();
    (void)declared;
    auto files = kal::fuzz::Unpack(kal::fuzz::Text(data, size));
    // Both machines get the same unpacked devices files from each input.
    nt.Replace({"devices"}, files);
    nine.Replace({"devices"}, files);

    {
        plat::MachineScope scope(nt.Get());
        for (int unit = 0; unit < kDrives; ++unit) {
            std::string path = "\\\\.\\PhysicalDrive" + std::to_string(unit);
            HANDLE h =
                CreateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
            // Each declared drive must open whatever the input holds.
            Check(h != INVALID_HANDLE_VALUE);
            DiskRequests(h);
            // Drive number 0 on every handle, with that unit's recording for the page checks.
            SmartRequests(h, 0, Recording(*nt.Get(), unit));
            CloseHandle(h);
        }
    }
    {
        plat::MachineScope scope(nine.Get());
        HANDLE h = CreateFile("\\\\.\\SMARTVSD", 0, 0, nullptr, CREATE_NEW, 0, nullptr);
        Check(h != INVALID_HANDLE_VALUE);
        // Positions 0 through 4 on the one SMARTVSD handle, with no recording, so only Ask's bound
        // check applies.
        for (BYTE position = 0; position < 5; ++position) SmartRequests(h, position, {});
        CloseHandle(h);
    }
    return 0;
}
