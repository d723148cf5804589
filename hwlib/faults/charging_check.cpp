/*
 * Tells whether battery pack 0 or 1 reports a charge state that contradicts the mains. It opens
 * the firmware-access driver and the ACPI driver, has QMGetACPIAddr store the item addresses, and
 * closes both. It then reads the pack's block and compares its BatteryState with the AC line
 * status. Each failing step returns its own code, in the order the steps run.
 */
#include "hwlib/faults/kal_faults.h"
#include "hwlib/fwcall/kal_fwcall.h"
#include "hwlib/fwcall/records.h"
#include "platform/system/power.h"

namespace {

using namespace win;

constexpr std::int32_t kNoChargingError = 0;
constexpr std::int32_t kChargingError = 1;
constexpr std::int32_t kBadBatteryNumber = 100;
constexpr std::int32_t kDriverFailed = 200;
constexpr std::int32_t kProbeFailed = 201;
constexpr std::int32_t kBlockFailed = 300;
constexpr std::int32_t kPowerStatusFailed = 1000;

constexpr DWORD kStoreItemAddresses = 3;
constexpr std::uint32_t kDischarging = 1;
constexpr std::uint32_t kCharging = 2;

}  // namespace

std::int32_t IsChargingError(std::int32_t battery) {
    // Checked before any driver opens, so a bad number wins over every later failure.
    if (battery != 0 && battery != 1) return kBadBatteryNumber;
    HANDLE driver = QMOpenKalDriver();
    if (driver == INVALID_HANDLE_VALUE) return kDriverFailed;
    HANDLE probe = QMOpenACPISystemDriver();
    if (probe == INVALID_HANDLE_VALUE) {
        QMCloseKalDriver(driver);
        return kProbeFailed;
    }
    // Only for what it leaves behind: the block readers find the addresses it stores.
    DWORD address = 0, eventLogFlag = 0;
    QMGetACPIAddr(kStoreItemAddresses, &address, nullptr, driver, probe, &eventLogFlag);
    QMCloseKalDriver(driver);
    QMCloseKalDriver(probe);

    kal::fwcall::BatteryInf block{};
    std::int32_t read = battery == 0 ? QMGetBattery0Inf(&block, sizeof block)
                                     : QMGetBattery1Inf(&block, sizeof block);
    // A zero first model-number byte marks a bay without a pack, even when the read itself
    // succeeded.
    if (read != 0 || block.ModelNumber[0] == 0) return kBlockFailed;

    SYSTEM_POWER_STATUS power{};
    if (!GetSystemPowerStatus(&power)) return kPowerStatusFailed;
    std::uint32_t state = block.BatteryState;  // a copy: the record is packed
    // State 1 on the mains or state 2 off them is the contradiction; any other state, or an AC
    // status that is neither online nor offline, gives 0.
    if (power.ACLineStatus == AC_LINE_ONLINE)
        return state == kDischarging ? kChargingError : kNoChargingError;
    if (power.ACLineStatus == AC_LINE_OFFLINE)
        return state == kCharging ? kChargingError : kNoChargingError;
    return kNoChargingError;
}
