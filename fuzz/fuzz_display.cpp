// The display devices a machine.ini declares in [display]: every adapter and monitor listed, with
// the names they are given, each text ended inside its field; a malformed declaration lists none.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/check.h"
#include "fuzz/machine_files.h"
#include "platform/system/display.h"

using namespace win;

using kal::fuzz::Check;
using kal::fuzz::CheckEnded;

namespace {

constexpr DWORD kMaxDevices = 64;

// The devices below `adapter` (null: the adapters), each checked; how many there are.
DWORD Enumerate(const char* adapter) {
    DWORD n = 0;
    for (; n < kMaxDevices; ++n) {
        DISPLAY_DEVICEA d;
        std::memset(&d, 'x', sizeof d);
        d.cb = sizeof d;
        if (!EnumDisplayDevicesA(adapter, n, &d, 0)) break;
        CheckEnded(d.DeviceName);
        CheckEnded(d.DeviceString);
        CheckEnded(d.DeviceID);
        CheckEnded(d.DeviceKey);
        std::string expected = adapter ? std::string(adapter) + "\\Monitor" + std::to_string(n)
                                       : "\\\\.\\DISPLAY" + std::to_string(n + 1);
        Check(expected.size() >= sizeof d.DeviceName || expected == d.DeviceName);

        // A record too short for the device's IDs is refused, and nothing past it is written.
        DISPLAY_DEVICEA small;
        std::memset(&small, 'y', sizeof small);
        small.cb = offsetof(DISPLAY_DEVICEA, DeviceID) - 1;
        Check(!EnumDisplayDevicesA(adapter, n, &small, 0) && small.DeviceID[0] == 'y' &&
              small.DeviceKey[0] == 'y');
        if (!adapter) Enumerate(d.DeviceName);
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static kal::fuzz::FuzzMachine machine("PC");
    machine.Write("machine.ini", kal::fuzz::Text(data, size));
    Enumerate(nullptr);
    return 0;
}
