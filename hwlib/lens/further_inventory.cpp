// Batteries, pointing devices, ports, network adapters and memory banks.
#include <cstring>
#include <string>

#include "hwlib/lens/kal_lens.h"
#include "hwlib/lens/wmi_connection.h"

namespace kal::lens {

using namespace win;

namespace {

// A code's name from a table indexed from 1; `other` for any code outside it.
template <std::size_t N>
const char* NameOf(const char* const (&names)[N], std::optional<std::int32_t> code,
                   const char* other) {
    // Code 1 maps to names[0]; a missing code, a code below 1 or one above N gives `other`.
    if (!code || *code < 1 || static_cast<std::size_t>(*code) > N) return other;
    return names[*code - 1];
}

const char* BatteryStatusName(std::optional<std::int32_t> status) {
    static constexpr const char* kNames[] = {"Other",
                                             "Unknown",
                                             "High",
                                             "Low",
                                             "Critical",
                                             "Charging",
                                             "Charging and High",
                                             "Charging and Low",
                                             "Charging and Critical",
                                             "No System Battery"};
    // Status 2 and any code outside 1 to 10 both give "Unknown".
    return NameOf(kNames, status, "Unknown");
}

const char* PointingTypeName(std::optional<std::int32_t> type) {
    static constexpr const char* kNames[] = {"Other",       "Unknown",     "Mouse",    "Track Ball",
                                             "Track Point", "Glide Point", "Touch Pad"};
    return NameOf(kNames, type, "");
}

const char* DeviceInterfaceName(std::optional<std::int32_t> code) {
    static constexpr const char* kNames[] = {
        "Other",    "Unknown", "Serial",    "PS/2",
        "Infrared", "HP-HIL",  "Bus mouse", "ADB(Apple Desktop Bus)"};
    static constexpr const char* kBusNames[] = {"Bus mouse DB-9", "Bus mouse micro-DIN", "USB"};
    // Codes from 160 map to the bus table by subtracting 159: 160 gives "Bus mouse DB-9", 162
    // gives "USB", 163 and above give "", and 9 to 159 fall outside both tables.
    if (code && *code >= 160) return NameOf(kBusNames, *code - 159, "");
    return NameOf(kNames, code, "");
}

// These readings fail only when the class cannot be enumerated or breaks off, whatever the
// enumerator's blanket.
constexpr Reading kFurtherReading{.blanketRequired = false};

// One record per instance while the buffer has room; the connection and the enumeration's
// result come back through `hr`.
template <class Fill>
HRESULT Walk(const char* className, std::uint32_t room, std::uint32_t& found, Fill fill,
             WmiConnection& wmi) {
    // The callback returns false once `room` records are filled, which stops the enumeration; fill
    // gets the index before it is incremented.
    found = 0;
    return EachInstance(
        wmi.Services(), className, 1,
        [&](IWbemClassObject* object) {
            if (found >= room) return false;
            fill(Properties(object), found);
            ++found;
            return true;
        },
        kFurtherReading);
}

template <class Record>
Record* Slot(void* buffer, std::size_t offset, std::uint32_t index) {
    // The record sits at `offset` bytes into the buffer plus index times the record's size.
    return reinterpret_cast<Record*>(static_cast<char*>(buffer) + offset + index * sizeof(Record));
}

// Records whose count is set to 0 first and that fail when none is found.
template <class Fill>
std::int32_t ReadRecords(const char* className, std::uint32_t room, std::int32_t* count,
                         Fill fill) {
    // The count is zeroed before connecting, so it reads 0 when the connection fails; a walk that
    // finds nothing also returns 1.
    if (!count) return 1;
    *count = 0;
    WmiConnection wmi;
    if (!wmi.Connected()) return 1;
    std::uint32_t found = 0;
    if (FAILED(Walk(className, room, found, fill, wmi)) || found == 0) return 1;
    *count = static_cast<std::int32_t>(found);
    return 0;
}

// Port records: the count is written only when the enumeration ends, also for no port.
template <class Fill>
std::int32_t ReadPorts(const char* className, std::uint32_t room, std::int32_t* count, Fill fill) {
    // Unlike ReadRecords, a failed connection or walk leaves the count untouched, and no port
    // gives 0 with a count of 0.
    if (!count) return 1;
    WmiConnection wmi;
    if (!wmi.Connected()) return 1;
    std::uint32_t found = 0;
    if (FAILED(Walk(className, room, found, fill, wmi))) return 1;
    *count = static_cast<std::int32_t>(found);
    return 0;
}

// Adapters with a MAC address: the count is set to 0 once connected.
std::int32_t ReadAdapters(void* buffer, std::uint32_t room, std::int32_t* count,
                          const char* property) {
    // The count is zeroed only once connected; adapters without a MACAddress are skipped and use
    // no slot.
    if (!count || !buffer) return 1;
    WmiConnection wmi;
    if (!wmi.Connected()) return 1;
    *count = 0;
    std::uint32_t found = 0;
    HRESULT hr = EachInstance(
        wmi.Services(), "Win32_NetworkAdapter", 1,
        [&](IWbemClassObject* object) {
            Properties p(object);
            if (!p.Text("MACAddress")) return true;
            if (found >= room) return false;
            auto* entry = Slot<NetworkAdapterEntry>(buffer, kAdapterEntriesOffset, found);
            // `property` selects whether the description or the MAC address lands in the entry.
            CopyText(entry->text, p.Text(property).value_or(""));
            ++found;
            return true;
        },
        kFurtherReading);
    if (FAILED(hr)) return 1;
    *count = static_cast<std::int32_t>(found);
    return 0;
}

// A WQL string literal in double quotes: backslashes and quotes escaped.
std::string WqlQuoted(std::string_view text) {
    // Example: C:\a"b becomes "C:\\a\"b".
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + '"';
}

// The query buffer of the lookup holds 255 characters.
constexpr std::size_t kQueryRoom = 256;

// The adapter's system driver, the first that the association gives.
bool AdapterSystemDriver(IWbemServices* services, const std::string& deviceId,
                         NetworkAdapterDriverEntry& entry) {
    std::string query = "ASSOCIATORS OF {Win32_NetworkAdapter.DeviceID=" + WqlQuoted(deviceId) +
                        "} WHERE ResultClass = Win32_SystemDriver";
    // A query that would be cut could name another adapter: such an adapter adds nothing.
    if (query.size() >= kQueryRoom) return false;
    ComPtr<IEnumWbemClassObject> results;
    if (FAILED(services->ExecQuery("WQL", query.c_str(), 0, nullptr, results.GetAddressOf())))
        return false;
    ComPtr<IWbemClassObject> driver;
    ULONG returned = 0;
    // Only the first associated driver is read; a further one is ignored.
    if (results->Next(WBEM_INFINITE, 1, driver.GetAddressOf(), &returned) != WBEM_S_NO_ERROR ||
        returned != 1)
        return false;
    Properties p(driver.Get());
    CopyText(entry.description, p.Text("Description").value_or(""));
    CopyText(entry.name, p.Text("Name").value_or(""));
    return true;
}

std::int32_t ReadAdapterDrivers(void* buffer, std::uint32_t room, std::int32_t* count) {
    if (!count || !buffer) return 1;
    WmiConnection wmi;
    if (!wmi.Connected()) return 1;
    *count = 0;
    std::uint32_t found = 0;
    HRESULT hr = EachInstance(
        wmi.Services(), "Win32_NetworkAdapter", 1,
        [&](IWbemClassObject* object) {
            Properties p(object);
            // An adapter whose driver lookup fails is skipped without using a slot, so the next
            // adapter takes it.
            if (!p.Text("MACAddress")) return true;
            if (found >= room) return false;
            auto* entry = Slot<NetworkAdapterDriverEntry>(buffer, kAdapterEntriesOffset, found);
            if (!AdapterSystemDriver(wmi.Services(), p.Text("DeviceID").value_or(""), *entry))
                return true;
            ++found;
            // After each entry the running total goes into the buffer's first four bytes, so they
            // hold the entries written so far even if the enumeration breaks off later.
            auto total = static_cast<std::int32_t>(found);
            std::memcpy(buffer, &total, sizeof total);
            return true;
        },
        kFurtherReading);
    if (FAILED(hr)) return 1;
    *count = static_cast<std::int32_t>(found);
    return 0;
}

constexpr std::uint32_t kMemoryBanks = 8;

}  // namespace

}  // namespace kal::lens

using namespace kal::lens;

std::int32_t GetCIMData_PortableBatteryEx(CIMData_PortableBattery* buffer, std::uint32_t room,
                                          std::int32_t* count) {
    // A null buffer makes room 0, so no record is written and the walk finds nothing; ReadRecords
    // then returns 1, while ReadPorts returns 0 with a count of 0.
    if (!buffer) room = 0;
    return ReadRecords("Win32_PortableBattery", room, count,
                       [&](const Properties& p, std::uint32_t i) {
                           CopyText(buffer[i].status, BatteryStatusName(p.Long("BatteryStatus")));
                       });
}

std::int32_t GetCIMData_PointingDeviceEx(CIMData_PointingDevice* buffer, std::uint32_t room,
                                         std::int32_t* count) {
    if (!buffer) room = 0;
    return ReadRecords(
        "Win32_PointingDevice", room, count, [&](const Properties& p, std::uint32_t i) {
            CIMData_PointingDevice& r = buffer[i];
            // Record numbers start at 1.
            r.recordNumber = static_cast<std::int32_t>(i + 1);
            auto type = p.Long("PointingType");
            // The value is reduced to 16 bits, e.g. -1 becomes 65535, which is outside the table
            // and gives "".
            if (type) type = static_cast<std::uint16_t>(*type);
            CopyText(r.pointingType, PointingTypeName(type));
            CopyText(r.deviceInterface, DeviceInterfaceName(p.Long("DeviceInterface")));
            // Fields not read from the class get -1 or an empty text.
            r.value52 = -1;
            r.numberOfButtons = p.Long("NumberOfButtons").value_or(0);
            r.text60[0] = '\0';
            r.text124[0] = '\0';
            r.text188[0] = '\0';
            r.value252 = -1;
            r.value256 = -1;
            r.text260[0] = '\0';
        });
}

std::int32_t GetSerialPortInfFromCIMEx(SerialPortInf* buffer, std::uint32_t room,
                                       std::int32_t* count) {
    if (!buffer) room = 0;
    return ReadPorts("Win32_SerialPort", room, count, [&](const Properties& p, std::uint32_t i) {
        CopyText(buffer[i].deviceId, p.Text("DeviceID").value_or(""));
    });
}

std::int32_t GetParallelPortInfFromCIMEx(ParallelPortInf* buffer, std::uint32_t room,
                                         std::int32_t* count) {
    if (!buffer) room = 0;
    return ReadPorts("Win32_ParallelPort", room, count, [&](const Properties& p, std::uint32_t i) {
        buffer[i].recordNumber = static_cast<std::int32_t>(i + 1);
        CopyText(buffer[i].deviceId, p.Text("DeviceID").value_or(""));
    });
}

std::int32_t GetNetworkAdapterInfFromCIMEx(void* buffer, std::uint32_t room, std::int32_t* count) {
    return ReadAdapters(buffer, room, count, "Description");
}

std::int32_t GetNetworkAdapter802PortInfFromCIMEx(void* buffer, std::uint32_t room,
                                                  std::int32_t* count) {
    return ReadAdapters(buffer, room, count, "MACAddress");
}

std::int32_t GetNetworkAdapterDriverInfFromCIMEx(void* buffer, std::uint32_t room,
                                                 std::int32_t* count) {
    return ReadAdapterDrivers(buffer, room, count);
}

std::int32_t GetCIMData_PortableBattery(CIMData_PortableBattery* buffer, std::int32_t* count) {
    // The Ex form with kUnlimited as the room instead of a caller-given one; each wrapper below
    // does the same.
    return GetCIMData_PortableBatteryEx(buffer, kUnlimited, count);
}
std::int32_t GetCIMData_PointingDevice(CIMData_PointingDevice* buffer, std::int32_t* count) {
    return GetCIMData_PointingDeviceEx(buffer, kUnlimited, count);
}
std::int32_t GetSerialPortInfFromCIM(SerialPortInf* buffer, std::int32_t* count) {
    return GetSerialPortInfFromCIMEx(buffer, kUnlimited, count);
}
std::int32_t GetParallelPortInfFromCIM(ParallelPortInf* buffer, std::int32_t* count) {
    return GetParallelPortInfFromCIMEx(buffer, kUnlimited, count);
}
std::int32_t GetNetworkAdapterInfFromCIM(void* buffer, std::int32_t* count) {
    return GetNetworkAdapterInfFromCIMEx(buffer, kUnlimited, count);
}
std::int32_t GetNetworkAdapter802PortInfFromCIM(void* buffer, std::int32_t* count) {
    return GetNetworkAdapter802PortInfFromCIMEx(buffer, kUnlimited, count);
}
std::int32_t GetNetworkAdapterDriverInfFromCIM(void* buffer, std::int32_t* count) {
    return GetNetworkAdapterDriverInfFromCIMEx(buffer, kUnlimited, count);
}

std::int32_t GetMemoryBankInfFromCIM(MemoryBankInf* buffer) {
    if (!buffer) return 1;
    WmiConnection wmi;
    if (!wmi.Connected()) return 1;
    std::uint32_t found = 0;
    HRESULT hr = EachInstance(
        wmi.Services(), "DMTF_MemoryDevice", 1,
        [&](IWbemClassObject* object) {
            // A bank without a Size gets 0.
            buffer->size[found] =
                static_cast<std::uint32_t>(Properties(object).Long("Size").value_or(0));
            // The eighth bank is stored, then the enumeration stops.
            return ++found < kMemoryBanks;
        },
        kFurtherReading);
    // On failure the count is left as it was; when nothing is found the count is set to 0 and 1 is
    // returned.
    if (win::FAILED(hr)) return 1;
    buffer->count = found;
    return found == 0 ? 1 : 0;
}
