/*
 * Reads and writes battery registers through FwcallGetSet, works out the remaining charge per OS
 * kind, reads temperatures from the NT 4 driver and maps text to scan codes. The charge path on
 * 98/Me, 2000 and NT 4 fallback first reads the presence byte of the first battery block. It then
 * reads one percent register, or both blocks and both registers, through GetBatteryInfCX_CM.
 * Functions return 0 on success and 1 on failure, except GetNtTemp and AsciiToScancode.
 */
#include "hwlib/fwcall/battery.h"

#include <cstring>

#include "hwlib/fwcall/records.h"
#include "hwlib/fwcall/vrx.h"
#include "platform/devices/io.h"
#include "platform/system/power.h"

namespace kal::fwcall {
namespace {

using namespace win;

constexpr DWORD kRegisterGet = 0xF300;
constexpr DWORD kRegisterSet = 0xF400;
constexpr DWORD kLaptopPercent = 0x222008;
constexpr DWORD kTemperatures = 3;
constexpr DWORD kKelvinTenths = 2732;
// What a register reply holds from ECX on (ECX, EDX, ESI, EDI) and from EBX on.
constexpr DWORD kFromEcx = 16;
constexpr DWORD kFromEbx = 20;

// A key of the JIS layout: unshifted and shifted character (0xFF: none) and its make code.
struct Key {
    unsigned char plain, shifted;
    BYTE scanCode;
};
constexpr unsigned char kNone = 0xFF;
constexpr Key kKeys[] = {
    {'1', '!', 0x02}, {'2', '"', 0x03},   {'3', '#', 0x04}, {'4', '$', 0x05}, {'5', '%', 0x06},
    {'6', '&', 0x07}, {'7', '\'', 0x08},  {'8', '(', 0x09}, {'9', ')', 0x0A}, {'0', kNone, 0x0B},
    {'-', '=', 0x0C}, {'^', '~', 0x0D},   {'q', 'Q', 0x10}, {'w', 'W', 0x11}, {'e', 'E', 0x12},
    {'r', 'R', 0x13}, {'t', 'T', 0x14},   {'y', 'Y', 0x15}, {'u', 'U', 0x16}, {'i', 'I', 0x17},
    {'o', 'O', 0x18}, {'p', 'P', 0x19},   {'@', '`', 0x1A}, {'[', '{', 0x1B}, {'a', 'A', 0x1E},
    {'s', 'S', 0x1F}, {'d', 'D', 0x20},   {'f', 'F', 0x21}, {'g', 'G', 0x22}, {'h', 'H', 0x23},
    {'j', 'J', 0x24}, {'k', 'K', 0x25},   {'l', 'L', 0x26}, {';', '+', 0x27}, {':', '*', 0x28},
    {']', '}', 0x2B}, {'z', 'Z', 0x2C},   {'x', 'X', 0x2D}, {'c', 'C', 0x2E}, {'v', 'V', 0x2F},
    {'b', 'B', 0x30}, {'n', 'N', 0x31},   {'m', 'M', 0x32}, {',', '<', 0x33}, {'.', '>', 0x34},
    {'/', '?', 0x35}, {' ', kNone, 0x39},
};
// Keeps the table at its expected count when it is edited.
static_assert(std::size(kKeys) == 47);

// Reads two bytes from ECX on and widens them.
bool ReadPercentRegister(DWORD reg, DWORD& percent) {
    std::uint16_t value = 0;
    if (GetBatteryInfCX_CM(reg, &value, sizeof value, 0, nullptr) != 0) return false;
    percent = value;
    return true;
}

// \\.\Laptop of Windows NT 4; false when it does not open or does not answer.
bool LaptopPercent(DWORD& percent) {
    HANDLE device = CreateFile("\\\\.\\Laptop", GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (device == INVALID_HANDLE_VALUE) return false;
    BYTE block[8] = {};
    DWORD bytes = 0;
    bool answered = DeviceIoControl(device, kLaptopPercent, block, sizeof block, block,
                                    sizeof block, &bytes, nullptr) &&
                    bytes >= 2;
    CloseHandle(device);
    if (answered) percent = static_cast<DWORD>(block[0] | block[1] << 8);
    return answered;
}

// Offset -1 reads the presence byte that precedes the first block. When one pack is present its
// register is read alone, and when both are present their registers are weighted by their full
// charge capacities.
std::int32_t FirmwarePercent(DWORD& percent) {
    ACInf ac{};
    if (ReadBlock(kBattery0Adr, -1, &ac, sizeof ac) != 0) return 1;
    bool first = ac.Presence & kBattery0Present, second = ac.Presence & kBattery1Present;
    if (!first && !second) return 1;
    if (first != second)
        return ReadPercentRegister(first ? kBattery0Percent : kBattery1Percent, percent) ? 0 : 1;
    BatteryInf b0{}, b1{};
    DWORD p0, p1;
    if (ReadBlock(kBattery0Adr, 0, &b0, sizeof b0) != 0 ||
        ReadBlock(kBattery1Adr, 0, &b1, sizeof b1) != 0 ||
        !ReadPercentRegister(kBattery0Percent, p0) || !ReadPercentRegister(kBattery1Percent, p1))
        return 1;
    percent = WeightedPercent(p0, b0.LatestFullChargedCapacity, p1, b1.LatestFullChargedCapacity);
    return 0;
}

}  // namespace

std::int32_t GetBatteryInfCX_CM(DWORD reg, void* buffer, DWORD length, DWORD cx, void* fromEbx) {
    // At most 16 bytes can come from ECX on; a null buffer is allowed only with length 0, which
    // issues the call and copies nothing.
    if (length > kFromEcx || (fromEbx && length > kFromEbx) || (!buffer && length)) return 1;
    // The register and cx are cut to their low 16 bits.
    FwcallRegisters in{kRegisterGet, reg & 0xFFFF, cx & 0xFFFF, 0, 0, 0}, out{};
    DWORD status = 0;
    if (FwcallGetSet(in, out, &status) != kFwcallDone) return 1;
    if (length) std::memcpy(buffer, &out.ECX, length);
    if (fromEbx && length) std::memcpy(fromEbx, &out.EBX, length);
    return 0;
}

std::int32_t SetBatteryInf(DWORD reg, DWORD value) {
    // The value is cut to its low 16 bits.
    FwcallRegisters in{kRegisterSet, reg & 0xFFFF, value & 0xFFFF, 0, 0, 0}, out{};
    DWORD status = 0;
    return FwcallGetSet(in, out, &status) == kFwcallDone ? 0 : 1;
}

// For example p0 = 80, c0 = 4000, p1 = 40, c1 = 2000: the products sum to 400000, divided by 6000
// that is 66.67, and adding 0.5 truncates to 67. Zero total capacity gives 0, and the result is
// kept within 0 to 100.
DWORD WeightedPercent(DWORD p0, DWORD c0, DWORD p1, DWORD c1) {
    double capacity = static_cast<double>(c0) + static_cast<double>(c1);
    if (capacity == 0) return 0;
    DWORD products = p0 * c0 + p1 * c1;  // summed in 32 bits, as the firmware's numbers are
    double percent = products / capacity + 0.5;
    if (percent > 100) percent = 100;
    if (percent < 0) percent = 0;
    return static_cast<DWORD>(percent);
}

std::int32_t GetBatPerRem(DWORD* percent) {
    if (!percent) return 1;
    *percent = 0;
    switch (OsKind()) {
        case FwcallOsKind::Win95: {
            SYSTEM_POWER_STATUS power{};
            if (!GetSystemPowerStatus(&power)) return 1;
            *percent = power.BatteryLifePercent == 255 ? 0 : power.BatteryLifePercent;
            return 0;
        }
        case FwcallOsKind::NT4:
            // The laptop driver is tried first, and the firmware registers only when it does not
            // open or answer.
            if (LaptopPercent(*percent)) return 0;
            return FirmwarePercent(*percent);
        case FwcallOsKind::Win98Me:
        case FwcallOsKind::Win2000:
            return FirmwarePercent(*percent);
        case FwcallOsKind::Unknown:
            break;
    }
    return 1;
}

// Returns -1 when the driver does not open and otherwise CloseHandle's result; temperatures is
// written only when the request succeeds with status 0.
std::int32_t GetNtTemp(SHORT* temperatures) {
    HANDLE device = OpenGrumetax(GENERIC_READ);
    if (device == INVALID_HANDLE_VALUE) return -1;
    std::uint8_t reply[sizeof(TemperatureInf)];
    std::memset(reply, '0', sizeof reply);
    DWORD status = 1;
    if (GrumetaxData(device, kTemperatures, 0, sizeof reply, reply, status) && status == 0 &&
        temperatures) {
        // Four of the reply's 16-bit entries are reported: 0, 1, 2 and 4, at byte offsets 0, 2, 4
        // and 8.
        constexpr int kReported[] = {0, 1, 2, 4};
        for (int i = 0; i < 4; ++i) {
            int at = kReported[i] * 2;
            int tenthsKelvin = reply[at] | reply[at + 1] << 8;
            // Tenths of a kelvin become tenths of a degree Celsius: 2982 gives 250, that is 25.0.
            temperatures[i] = static_cast<SHORT>(tenthsKelvin - static_cast<int>(kKelvinTenths));
        }
    }
    return CloseHandle(device);
}

// Writes one make code per character of text and no terminator. It returns 1 when every character
// is found, which includes an empty text. It returns 0 at the first unknown character, leaving the
// codes already written.
std::int32_t AsciiToScancode(const char* text, BYTE* scanCodes) {
    if (!text || !scanCodes) return 0;
    for (std::size_t i = 0; text[i]; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        const Key* found = nullptr;
        for (const auto& key : kKeys) {
            // The first matching key wins; a shifted entry of kNone never matches, and a shifted
            // character gets the same code as its unshifted one.
            if (key.plain == c || (key.shifted != kNone && key.shifted == c)) {
                found = &key;
                break;
            }
        }
        if (!found) return 0;
        scanCodes[i] = found->scanCode;
    }
    return 1;
}

}  // namespace kal::fwcall
