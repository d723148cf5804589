/*
 * Checks SMART attributes on IDE drives. It opens the SMART device (the 9x SMART driver, or
 * PhysicalDrive<drive> on NT) and takes the IDE device map from the version query. It enables
 * SMART on every present, non-ATAPI position from 0 to 3, all before any page is read. Then, for
 * each enabled position, it reads the value page and the threshold page and hands both to
 * FirstAttributeAtThreshold. The first failing step returns its code, and the first drive with an
 * attribute at its threshold returns 1.
 */
#include <cstdio>
#include <cstring>
#include <span>

#include "hwlib/faults/kal_faults.h"
#include "hwlib/faults/smart_pages.h"
#include "platform/devices/devices.h"
#include "platform/devices/disk.h"
#include "platform/devices/io.h"

namespace {

using namespace win;

constexpr std::int32_t kWithinThresholds = 0;
constexpr std::int32_t kThresholdReached = 1;
constexpr std::int32_t kVersionFailed = 1000;
constexpr std::int32_t kEnableFailed = 1001;
constexpr std::int32_t kOpenFailed = 1002;
constexpr std::int32_t kValuesFailed = 1003;
constexpr std::int32_t kThresholdsFailed = 1004;
constexpr std::int32_t kNoDiskChecked = 1005;

constexpr int kIdePositions = 4;
// The command structure ends in a one-byte data buffer, which is left out of the size sent to the
// device.
constexpr DWORD kCommandSize = sizeof(SENDCMDINPARAMS) - 1;
// The reply's data page starts right after its fixed header.
constexpr std::size_t kReplyHeader = offsetof(SENDCMDOUTPARAMS, bBuffer);
// Room for the header plus one full attribute page.
constexpr DWORD kReplySize = kReplyHeader + READ_ATTRIBUTE_BUFFER_SIZE;

// The handle of the SMART device, closed on every way out.
class SmartDevice {
  public:
    SmartDevice() = default;
    SmartDevice(const SmartDevice&) = delete;
    SmartDevice& operator=(const SmartDevice&) = delete;
    ~SmartDevice() {
        // Open can leave the handle null or INVALID_HANDLE_VALUE, and neither is closed.
        if (handle_ && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    // Whether the device opened; on a platform neither 9x nor NT the handle stays null.
    bool Open(std::int32_t drive) {
        OSVERSIONINFO version{};
        version.dwOSVersionInfoSize = sizeof version;
        if (!GetVersionEx(&version)) return false;
        if (version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
            handle_ = CreateFile("\\\\.\\SMARTVSD", 0, 0, nullptr, CREATE_NEW, 0, nullptr);
        } else if (version.dwPlatformId == VER_PLATFORM_WIN32_NT) {
            char path[32];
            // Drive 1, for example, gives \\.\PhysicalDrive1; on 9x the drive number plays no
            // part.
            std::snprintf(path, sizeof path, "\\\\.\\PhysicalDrive%d", drive);
            handle_ =
                CreateFile(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
        }
        return handle_ != INVALID_HANDLE_VALUE;
    }
    bool Control(DWORD code, void* in, DWORD inSize, void* out, DWORD outSize) {
        DWORD returned = 0;
        return DeviceIoControl(handle_, code, in, inSize, out, outSize, &returned, nullptr) != 0;
    }

  private:
    HANDLE handle_ = nullptr;
};

// Builds the SMART command for one IDE position with the given feature; bufferSize is 0 for
// enable, which returns no data, and a page size for reads.
SENDCMDINPARAMS SmartCommand(int position, BYTE feature, DWORD bufferSize) {
    SENDCMDINPARAMS in{};
    in.cBufferSize = bufferSize;
    in.irDriveRegs.bFeaturesReg = feature;
    in.irDriveRegs.bSectorCountReg = 1;
    in.irDriveRegs.bSectorNumberReg = 1;
    in.irDriveRegs.bCylLowReg = SMART_CYL_LOW;
    in.irDriveRegs.bCylHighReg = SMART_CYL_HI;
    // Bit 4 selects the second device of a channel: position 1 gives 0xB0, while positions 0 and 2
    // give 0xA0.
    in.irDriveRegs.bDriveHeadReg = static_cast<BYTE>(0xA0 | ((position & 1) << 4));
    in.irDriveRegs.bCommandReg = SMART_CMD;
    in.bDriveNumber = static_cast<BYTE>(position);
    return in;
}

// The subspan's offset and length are template arguments, so a reply too short for header plus
// page fails to compile.
std::span<const BYTE, kal::faults::kSmartPageSize> Page(const BYTE (&reply)[kReplySize]) {
    return std::span<const BYTE, kReplySize>(reply)
        .subspan<kReplyHeader, kal::faults::kSmartPageSize>();
}

bool ReadPage(SmartDevice& device, int position, BYTE feature, BYTE (&reply)[kReplySize]) {
    // Zeroed first, so a reply shorter than the buffer leaves zeros rather than stale bytes in the
    // page.
    std::memset(reply, 0, sizeof reply);
    SENDCMDINPARAMS in = SmartCommand(position, feature, READ_ATTRIBUTE_BUFFER_SIZE);
    return device.Control(SMART_RCV_DRIVE_DATA, &in, kCommandSize, reply, kReplySize);
}

}  // namespace

std::int32_t IsSmartError(std::int32_t drive) {
    SmartDevice device;
    if (!device.Open(drive)) return kOpenFailed;

    GETVERSIONINPARAMS version{};
    if (!device.Control(SMART_GET_VERSION, nullptr, 0, &version, sizeof version))
        return kVersionFailed;

    bool marked[kIdePositions] = {};
    for (int position = 0; position < kIdePositions; ++position) {
        // The low four bits of the map mark present positions, and bits 4 to 7 mark the same
        // positions as ATAPI; a map of 0x11, for example, skips position 0 as ATAPI.
        bool present = version.bIDEDeviceMap & (1u << position);
        bool atapi = version.bIDEDeviceMap & (1u << (position + 4));
        if (!present || atapi) continue;
        SENDCMDINPARAMS in = SmartCommand(position, ENABLE_SMART, 0);
        // Enable returns only the reply header, so no page-sized buffer is needed.
        BYTE out[kReplyHeader] = {};
        // One refusal ends the whole check, even if other drives have already been enabled.
        if (!device.Control(SMART_SEND_DRIVE_COMMAND, &in, kCommandSize, out, sizeof out))
            return kEnableFailed;
        marked[position] = true;
    }

    bool read = false;
    for (int position = 0; position < kIdePositions; ++position) {
        if (!marked[position]) continue;
        BYTE values[kReplySize], thresholds[kReplySize];
        if (!ReadPage(device, position, READ_ATTRIBUTES, values)) return kValuesFailed;
        if (!ReadPage(device, position, READ_THRESHOLDS, thresholds)) return kThresholdsFailed;
        read = true;
        if (kal::faults::FirstAttributeAtThreshold(Page(values), Page(thresholds)) != 0)
            return kThresholdReached;
    }
    // read stays false only when no position was enabled, because every enabled position either
    // returns an error or sets it.
    return read ? kWithinThresholds : kNoDiskChecked;
}

namespace kal::faults {

// Walks the 30 twelve-byte entries in index order. Each entry's identifier is at +0 and its
// current value at +3 of the value page, and its threshold is at +1 of the threshold page. Entry
// 1, for example, takes values[14], values[17] and thresholds[15].
int FirstAttributeAtThreshold(std::span<const std::uint8_t, kSmartPageSize> values,
                              std::span<const std::uint8_t, kSmartPageSize> thresholds) {
    constexpr int kAttributes = 30;
    constexpr std::size_t kEntrySize = 12;
    constexpr std::size_t kFirstEntry = 2;  // after the structure's revision
    // Values 0, 254 and 255 are never compared, on either page.
    auto real = [](std::uint8_t v) { return v >= 1 && v <= 253; };
    for (int i = 0; i < kAttributes; ++i) {
        std::size_t at = kFirstEntry + kEntrySize * i;
        std::uint8_t id = values[at], value = values[at + 3], threshold = thresholds[at + 1];
        // Entries with identifier 0 are skipped; the first match in index order is returned, not
        // the lowest identifier.
        if (id != 0 && real(value) && real(threshold) && value <= threshold) return id;
    }
    return 0;
}

}  // namespace kal::faults
