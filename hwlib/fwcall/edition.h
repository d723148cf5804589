// What tells the two builds of this library apart: KALQmFwcall keeps the firmware addresses under
// the product key's VersionSubkey and scans the BIOS area; KALFwcall (KAL_FWCALL_PLAIN_NAMES)
// keeps them under another product's fixed key, scans memory from address 0, rewrites the item
// addresses on every search and probes another ACPI driver file.
#pragma once

#include <cstdint>

namespace kal::fwcall {

struct Edition {
    bool versionSubkey;      // addresses under ProductRegistryKey\<VersionSubkey>\<subkey>
    const char* fixedKey;    // otherwise under this key of HKEY_LOCAL_MACHINE
    std::uint64_t scanFrom;  // first and last candidate of the address-table scan
    std::uint64_t scanTo;
    bool rewriteOnStoredTable;  // a search that takes the stored table still rewrites the items
    const char* acpiProbe;      // below the system directory
    // The scan ends at the machine's physical memory and at a word read whose reply reports an
    // error in AH, also where the transport counts the call as done (the firmware port).
    bool boundedByMemory;
};

#ifdef KAL_FWCALL_PLAIN_NAMES
inline constexpr Edition kEdition{
    false, "SOFTWARE\\Intel\\CIMgr\\VRXDATA", 0, 0xFFFFFFF0, true, "\\acpi.sys", true};
#else
inline constexpr Edition kEdition{true, nullptr, 0xE0000, 0xFFFF0, false, "\\drivers\\acpi.sys",
                                  false};
#endif

}  // namespace kal::fwcall
