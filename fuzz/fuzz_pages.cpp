// The decoders of a drive's pages and of the firmware's blocks: the IDENTIFY texts and the SMART
// threshold rule over a recorded drive (.skdump), and the event-log and battery conversions over
// the same bytes taken as firmware blocks. Each page is a heap copy of exactly its size.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "fuzz/check.h"
#include "hwlib/extras/firmware_records.h"
#include "hwlib/extras/identify.h"
#include "hwlib/faults/smart_pages.h"
#include "platform/devices/disk.h"

namespace ex = kal::extras;

using kal::fuzz::Check;
using kal::fuzz::CheckEnded;

namespace {

// The identifier of the first of the 30 attributes whose value and threshold are both real
// (1 to 253) and whose value has come down to the threshold, else 0.
int ThresholdRule(std::span<const std::uint8_t> values, std::span<const std::uint8_t> thresholds) {
    auto real = [](unsigned v) { return v >= 1 && v <= 253; };
    for (std::size_t at = 2; at < 2 + 30 * 12; at += 12) {
        if (values[at] != 0 && real(values[at + 3]) && real(thresholds[at + 1]) &&
            values[at + 3] <= thresholds[at + 1])
            return values[at];
    }
    return 0;
}

void Pages(const std::map<std::string, std::vector<std::uint8_t>>& pages) {
    if (auto id = pages.find("IDFY"); id != pages.end()) {
        std::span<const std::uint8_t, ex::kIdentifySize> page(id->second.data(), ex::kIdentifySize);
        std::string serial = ex::IdentifySerialNumber(page);
        Check(serial.size() <= 20 && !serial.starts_with(' ') &&
              serial.find('\0') == std::string::npos);
        std::string revision = ex::IdentifyFirmwareRevision(page);
        Check(revision.size() <= 8 && !revision.starts_with(' ') && !revision.ends_with(' '));
    }
    auto values = pages.find("SMDT"), thresholds = pages.find("SMTH");
    if (values != pages.end() && thresholds != pages.end()) {
        std::vector<std::uint8_t> v = values->second, t = thresholds->second;
        constexpr std::size_t n = kal::faults::kSmartPageSize;
        Check(kal::faults::FirstAttributeAtThreshold(
                  std::span<const std::uint8_t, n>(v.data(), n),
                  std::span<const std::uint8_t, n>(t.data(), n)) == ThresholdRule(v, t));
    }
}

void FirmwareBlocks(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kLog = ex::kEventLogEntries * ex::kEventLogEntrySize;
    if (size >= kLog) {
        std::vector<std::uint8_t> block(data, data + kLog);
        ex::SystemEventLogInf records[ex::kEventLogEntries];
        int count = ex::ConvertEventLogInf(std::span<const std::uint8_t, kLog>(block.data(), kLog),
                                           records);
        Check(count >= 0 && count <= static_cast<int>(ex::kEventLogEntries));
        for (int i = 0; i < count; ++i) {
            CheckEnded(records[i].eventLogType);
            CheckEnded(records[i].eventLogDateTime);
        }
    }
    if (size >= ex::kBatteryBlockSize) {
        std::vector<std::uint8_t> block(data, data + ex::kBatteryBlockSize);
        std::span<const std::uint8_t, ex::kBatteryBlockSize> pack(block.data(),
                                                                  ex::kBatteryBlockSize);
        ex::BatteryPackInf record;
        ex::ConvertBatteryInf(pack, record, ex::BatteryPresent(pack) ? 0 : 1, data[0] % 3);
        CheckEnded(record.index);
        CheckEnded(record.packType);
        CheckEnded(record.modelNumber);
        CheckEnded(record.serialNumber);
        CheckEnded(record.batteryType);
        CheckEnded(record.batteryState);
    }
    std::int32_t horizontal = -1, vertical = -1;
    ex::GetLCDPanelResolution(size > 0 ? static_cast<std::int8_t>(data[0]) : 0, horizontal,
                              vertical);
    Check((horizontal == 0) == (vertical == 0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> input(data, data + size);
    try {
        Pages(plat::devices::ParseRecording(input, "fuzz.skdump"));
    } catch (const plat::LoadError&) {
    }
    // The firmware's blocks have no header of their own: the first bytes are taken as one.
    FirmwareBlocks(input.data(), input.size());
    return 0;
}
