// KALQmRomTables' exports: the machine's SMBIOS structure table through WMI or physical memory,
// the copy of one type's structures and their conversion into MIF records (mif_records.h).
#pragma once

#include <cstdint>

#define KAL_ROMTABLES_API extern "C" __attribute__((visibility("default")))

// 0 when COM is initialised for the calling thread (S_OK only) and the process's COM security
// is set; 1 otherwise. Call once on the thread before the WMI routines.
KAL_ROMTABLES_API std::int32_t InitDll();
// The length of the raw table: 0 when read, 1 otherwise.
KAL_ROMTABLES_API std::int32_t GetSMBIOSSize(std::uint32_t* size);
// `length` bytes of the raw table into `buffer` (cleared first, never written past `length`):
// 0 when all of them were there, 1 otherwise.
KAL_ROMTABLES_API std::int32_t GetSMBIOSData(std::uint8_t* buffer, std::uint32_t length);

// Every structure of `type` out of `table` into `out` (room for `length` bytes): 0 when any was
// copied, with the bytes copied and the structures counted; 1 otherwise. `unused` is ignored.
KAL_ROMTABLES_API std::int32_t GetTypeInf(const std::uint8_t* table, std::int32_t length,
                                          std::uint32_t type, std::uint8_t* out,
                                          std::uint32_t unused, std::uint32_t* copied,
                                          std::uint32_t* count);

// `size` bytes of physical memory at `address` through \\.\readmem: 0 when read, 1 otherwise.
KAL_ROMTABLES_API std::int32_t ReadPhysicalMemory(std::uint32_t address, std::uint32_t size,
                                                  std::uint8_t* buffer);
// The first valid "_SM_" entry point on a 16-byte boundary of a 64 KB image: 0 with the table's
// address and length, 1 when there is none.
KAL_ROMTABLES_API std::int32_t SearchSMBIOS(const std::uint8_t* image, std::uint32_t* address,
                                            std::uint16_t* length);

// The `count` structures of `type` that GetTypeInf copied into records of the type. `unused`
// is ignored: the structures are read up to the last one's double NUL, so the caller's bytes
// must hold them whole. `portKind` (type 8): 1 serial ports, 2 parallel ports. 0 with the record
// count; 1 for a type without records (nothing written).
KAL_ROMTABLES_API std::int32_t ConvertSMBIOStoMIF(std::uint32_t type,
                                                  const std::uint8_t* structures,
                                                  std::uint32_t unused, std::uint32_t count,
                                                  void* records, std::int32_t portKind,
                                                  std::uint32_t* recordCount);
// ConvertSMBIOStoMIF within `length` bytes of structures (GetTypeInf's `copied`): no read goes
// past them, and a structure they cut off ends the conversion.
KAL_ROMTABLES_API std::int32_t ConvertSMBIOStoMIFSized(std::uint32_t type,
                                                       const std::uint8_t* structures,
                                                       std::uint32_t length, std::uint32_t count,
                                                       void* records, std::int32_t portKind,
                                                       std::uint32_t* recordCount);
