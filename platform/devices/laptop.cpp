// \\.\Laptop of Windows NT 4: the battery's remaining charge, as the power status gives it.
#include <cstring>

#include "platform/devices/io.h"
#include "platform/system/power.h"

namespace plat::devices {

IoReply LaptopIo(const IoRequest& q) {
    constexpr win::DWORD kPercent = 0x222008;
    if (q.code != kPercent) return IoFailure(win::ERROR_INVALID_FUNCTION);
    if (q.in.size() < 8 || q.out.size() < 8) return IoFailure(win::ERROR_INSUFFICIENT_BUFFER);
    MachineScope scope(q.device.machine);
    win::SYSTEM_POWER_STATUS power{};
    // A charge nobody knows is no answer.
    if (!win::GetSystemPowerStatus(&power) ||
        power.BatteryLifePercent == win::BATTERY_PERCENTAGE_UNKNOWN)
        return IoFailure(win::ERROR_GEN_FAILURE);
    std::memset(q.out.data(), 0, 8);
    q.out[0] = power.BatteryLifePercent;
    return IoReply{win::ERROR_SUCCESS, 8};
}

}  // namespace plat::devices
