/*
 * Builds the driver and installed-software inventories by walking the local registry. Drivers come
 * from each device class under Control\Class. Disk, CD-ROM and processor classes take their device
 * names from the KALLens CIMData readers and share one version, taken from the class's first
 * driver key. Every other class takes DriverDesc, DriverVersion and InfPath from each driver
 * sub-key. DriverList stores entries already cut to their record widths, so duplicates are judged
 * on the stored text before the caller's buffer is filled. Software comes from the HKLM and then
 * the HKCU Uninstall keys, with a version looked up under the maker key when an entry has no
 * DisplayVersion.
 */
#include "hwlib/assist/inventory.h"

#include <cstring>
#include <string>
#include <vector>

#include "hwlib/common/reg_key.h"
#include "hwlib/lens/kal_lens.h"

namespace kal::assist {

using namespace win;
using common::RegKey;

namespace {

constexpr const char* kClassKey = "SYSTEM\\CurrentControlSet\\Control\\Class";
constexpr const char* kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr const char* kMakerKey = "SOFTWARE\\KALVORN";
constexpr const char* kProperties = "Properties";

// The room KALLens is given for each device class.
constexpr std::uint32_t kDiskRoom = 26;
constexpr std::uint32_t kDriveRoom = 4;
constexpr std::uint32_t kProcessorRoom = 4;

// Copies at most N-1 bytes and always terminates. A 16-byte field therefore keeps the first 15
// characters: "5.1.2600.11060.1" becomes "5.1.2600.11060.".
template <std::size_t N>
void Put(char (&field)[N], std::string_view text) {
    std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

struct Driver {
    std::string description, version, inf;
};

// The text as a record's field of `width` bytes keeps it.
std::string Stored(std::string text, std::size_t width) {
    // Cutting here, rather than only when the record is written, makes texts that differ only past
    // the field's end compare equal. "netvendorwide01a.inf" and "netvendorwide01b.inf" both become
    // "netvendorwide01" in the 16-byte infName.
    if (text.size() > width - 1) text.resize(width - 1);
    return text;
}

// Collects up to kDriverEntries drivers, each as its record will hold it.
class DriverList {
  public:
    void Add(std::string description, std::string version, std::string inf) {
        // Drivers past kDriverEntries are dropped silently, and this happens before duplicates are
        // removed. Repeated entries early in the tree therefore count against the limit.
        if (entries_.size() < kDriverEntries)
            entries_.push_back({Stored(std::move(description), sizeof(DriverInf::description)),
                                Stored(std::move(version), sizeof(DriverInf::version)),
                                Stored(std::move(inf), sizeof(DriverInf::infName))});
    }
    const std::vector<Driver>& Entries() const { return entries_; }

  private:
    std::vector<Driver> entries_;
};

// The record texts at offset 4 of each device record that KALLens returns.
template <class Record, class Read>
void AddDevices(Read read, std::uint32_t room, const std::string& version, DriverList& list) {
    // room records are zeroed so that any record the reader does not fill holds zeros.
    std::vector<Record> records(room);
    std::memset(records.data(), 0, records.size() * sizeof(Record));
    std::int32_t count = 0;
    // The reader's return value is ignored; only count decides how many records are taken, and the
    // loop also bounds it by room. A reader that breaks off partway still yields the devices it
    // counted.
    read(records.data(), room, &count);
    for (std::int32_t i = 0; i < count && static_cast<std::uint32_t>(i) < room; ++i) {
        // The device name is the text 4 bytes into each record, read up to its terminator or 127
        // bytes. The INF name stays empty.
        const char* text = reinterpret_cast<const char*>(&records[static_cast<std::size_t>(i)]) + 4;
        list.Add(std::string(text, strnlen(text, 127)), version, {});
    }
}

// A device class whose devices KALLens lists: one version, from the first driver key.
bool AddDeviceClass(const RegKey& classKey, const std::string& classPath, const std::string& kind,
                    DriverList& list) {
    std::string version;
    std::string name;
    // Only the first sub-key other than Properties is opened. Its DriverVersion, or empty, becomes
    // the version of every device in the class. A class with no driver sub-key gives an empty
    // version.
    for (DWORD i = 0; classKey.SubKey(i, name); ++i) {
        if (name == kProperties) continue;
        RegKey driver;
        // A driver key that cannot be opened fails the whole collection, not just this class.
        if (!driver.Open(HKEY_LOCAL_MACHINE, classPath + "\\" + name, KEY_READ)) return false;
        version = driver.Text("DriverVersion", 64).value_or("");
        break;
    }
    // Any kind other than DiskDrive and CDROM is read as processors. CollectDrivers calls here
    // only for those three kinds.
    if (kind == "DiskDrive")
        AddDevices<CIMData_Disk>(GetCIMData_DisksforPartsEx, kDiskRoom, version, list);
    else if (kind == "CDROM")
        AddDevices<CIMData_CDROM>(GetCIMData_CDROMOfPartsEx, kDriveRoom, version, list);
    else
        AddDevices<CIMData_Processor>(GetCIMData_ProcessorEx, kProcessorRoom, version, list);
    return true;
}

bool AddDriverClass(const RegKey& classKey, const std::string& classPath, DriverList& list) {
    std::string name;
    for (DWORD i = 0; classKey.SubKey(i, name); ++i) {
        if (name == kProperties) continue;
        RegKey driver;
        if (!driver.Open(HKEY_LOCAL_MACHINE, classPath + "\\" + name, KEY_READ)) return false;
        // Sub-keys without DriverDesc, such as one holding only MatchingDeviceId, are skipped. A
        // missing version or InfPath becomes empty.
        auto description = driver.Text("DriverDesc", 128);
        if (!description) continue;
        list.Add(std::move(*description), driver.Text("DriverVersion", 64).value_or(""),
                 driver.Text("InfPath", 64).value_or(""));
    }
    return true;
}

bool CollectDrivers(DriverList& list) {
    RegKey classes;
    // The Class key itself needs only enumeration access. Each class key is opened again with read
    // access so its Class value can be read.
    if (!classes.Open(HKEY_LOCAL_MACHINE, kClassKey, KEY_ENUMERATE_SUB_KEYS)) return false;
    std::string name;
    for (DWORD i = 0; classes.SubKey(i, name); ++i) {
        std::string path = std::string(kClassKey) + "\\" + name;
        RegKey classKey;
        if (!classKey.Open(HKEY_LOCAL_MACHINE, path, KEY_READ)) return false;
        auto kind = classKey.Text("Class", 64);
        // Class keys without a Class value are skipped, not treated as failures.
        if (!kind) continue;
        bool read = *kind == "DiskDrive" || *kind == "CDROM" || *kind == "Processor"
                        ? AddDeviceClass(classKey, path, *kind, list)
                        : AddDriverClass(classKey, path, list);
        // A failure stops the walk. GetDriverInfFromReg then returns 1 and writes nothing, even
        // for drivers collected before the failure.
        if (!read) return false;
    }
    return true;
}

// Which Uninstall entries a root lists.
struct UninstallRoot {
    HKEY root;
    // Whether an InstallSource value alone admits an entry that has no UninstallString. In
    // GetSoftwareInfFromReg this is true only for HKLM.
    bool installSourceCounts;
    // The text written into each record's origin field.
    const char* origin;
};

}  // namespace

// count is zeroed first, so every failure after the null check reports 0 records.
std::int32_t GetDriverInfFromReg(DriverInf* buffer, std::uint32_t room, std::int32_t* count) {
    if (!count) return 1;
    *count = 0;
    DriverList list;
    if (!CollectDrivers(list)) return 1;
    std::vector<const Driver*> kept;
    for (const auto& d : list.Entries()) {
        // Collection order is kept, and the loop stops once room distinct records are kept. With
        // room 0 nothing is kept and buffer may be null.
        if (kept.size() >= room) break;
        bool seen = false;
        // A later entry that matches an earlier one on both stored description and INF name is
        // dropped. Version plays no part, so the first version seen wins.
        for (const Driver* k : kept)
            seen = seen || (k->description == d.description && k->inf == d.inf);
        if (!seen) kept.push_back(&d);
    }
    // A null buffer is accepted only when there is nothing to write.
    if (!kept.empty() && !buffer) return 1;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        Put(buffer[i].description, kept[i]->description);
        Put(buffer[i].version, kept[i]->version);
        Put(buffer[i].infName, kept[i]->inf);
    }
    *count = static_cast<std::int32_t>(kept.size());
    return 0;
}

// Looks for the maker sub-key named exactly like the Uninstall entry's key and returns the name of
// that key's first sub-key, cut to 63 characters. An entry key whose maker key holds a sub-key
// "3.10" gives "3.10". A match with no sub-keys gives false.
bool GetVersionBySubkeyName(const std::string& entryKey, std::string& version) {
    RegKey maker;
    if (!maker.Open(HKEY_LOCAL_MACHINE, kMakerKey, KEY_ENUMERATE_SUB_KEYS)) return false;
    std::string name;
    for (DWORD i = 0; maker.SubKey(i, name); ++i) {
        if (name != entryKey) continue;
        RegKey product;
        std::string first;
        if (!product.Open(HKEY_LOCAL_MACHINE, std::string(kMakerKey) + "\\" + name,
                          KEY_ENUMERATE_SUB_KEYS) ||
            !product.SubKey(0, first))
            return false;
        version = first.substr(0, 63);
        return true;
    }
    return false;
}

// Each maker sub-key is opened and its DisplayName compared with the entry's; a missing
// DisplayName compares unequal. The first match must have CurrentVersion, or the lookup fails. A
// sub-key that cannot be opened ends the search with false, even if a later one would match.
bool GetVersionByDisplayName(const std::string& displayName, std::string& version) {
    RegKey maker;
    if (!maker.Open(HKEY_LOCAL_MACHINE, kMakerKey, KEY_ENUMERATE_SUB_KEYS)) return false;
    std::string name;
    for (DWORD i = 0; maker.SubKey(i, name); ++i) {
        RegKey product;
        if (!product.Open(HKEY_LOCAL_MACHINE, std::string(kMakerKey) + "\\" + name, KEY_READ))
            return false;
        if (product.Text("DisplayName", 256) != displayName) continue;
        auto current = product.Text("CurrentVersion", 64);
        if (!current) return false;
        version = *current;
        return true;
    }
    return false;
}

std::int32_t GetSoftwareInfFromReg(SoftwareInf* buffer, std::int32_t maximum, std::int32_t* count) {
    // Without count no status can be reported, so the call fails before touching buffer.
    if (!count) return kSoftwareFailed;
    *count = 0;
    // With no buffer, maximum becomes 0. The loop then never writes a record and count stays 0.
    if (!buffer) maximum = 0;
    bool skipped = false;
    for (const UninstallRoot& from : {UninstallRoot{HKEY_LOCAL_MACHINE, true, "LocalMachine"},
                                      UninstallRoot{HKEY_CURRENT_USER, false, "CurrentUser"}}) {
        RegKey uninstall;
        // Failing to open either root's Uninstall key returns at once. Records already written
        // from HKLM stay counted.
        if (!uninstall.Open(from.root, kUninstallKey, KEY_ENUMERATE_SUB_KEYS))
            return kSoftwareFailed;
        std::string name;
        // maximum is checked before each sub-key is read. Once maximum records are written, no
        // further entry is opened in either root.
        for (DWORD i = 0; *count < maximum && uninstall.SubKey(i, name); ++i) {
            RegKey entry;
            // One entry that cannot be read does not hide the others.
            if (!entry.Open(from.root, std::string(kUninstallKey) + "\\" + name, KEY_READ)) {
                skipped = true;
                continue;
            }
            auto displayName = entry.Text("DisplayName", 256);
            auto uninstallString = entry.Text("UninstallString", 256);
            auto installSource = entry.Text("InstallSource", 256);
            auto displayVersion = entry.Text("DisplayVersion", 64);
            auto systemComponent = entry.Dword("SystemComponent");
            // Entries without DisplayName, or with SystemComponent 1, are hidden. SystemComponent
            // 0 or absent keeps the entry.
            if (!displayName || systemComponent == 1u) continue;
            // An entry needs an UninstallString, or in HKLM an InstallSource. An HKCU entry with
            // only InstallSource is left out.
            if (!uninstallString && !(from.installSourceCounts && installSource)) continue;
            SoftwareInf& r = buffer[*count];
            std::string version;
            // The version is tried in order: DisplayVersion, then the maker sub-key named like the
            // entry, then a maker key with the same DisplayName. When all three fail, r.version
            // keeps whatever the caller's buffer held.
            if (displayVersion)
                Put(r.version, *displayVersion);
            else if (GetVersionBySubkeyName(name, version) ||
                     GetVersionByDisplayName(*displayName, version))
                Put(r.version, version);
            Put(r.displayName, *displayName);
            Put(r.uninstallString, uninstallString.value_or(""));
            Put(r.origin, from.origin);
            ++*count;
        }
    }
    // kSoftwareSkipped can be returned only when neither root failed to open.
    return skipped ? kSoftwareSkipped : kSoftwareListed;
}

}  // namespace kal::assist
