// The memory a machine reports: its physical memory as the devices' image declares it.
#pragma once

#include "platform/base/types.h"

namespace win {

// The 32-bit form every Windows version has: sizes in bytes, held at 0xFFFFFFFF above 4 GB.
struct MEMORYSTATUS {
    DWORD dwLength;
    DWORD dwMemoryLoad;
    DWORD dwTotalPhys;
    DWORD dwAvailPhys;
    DWORD dwTotalPageFile;
    DWORD dwAvailPageFile;
    DWORD dwTotalVirtual;
    DWORD dwAvailVirtual;
};

// dwTotalPhys is the size of the machine's physical memory (the devices' memory image, README of
// platform/devices); the machine runs nothing else, so all of it counts as available. The page
// file is as large as the memory, the address space 2 GB. A refused image reports 0 bytes.
void GlobalMemoryStatus(MEMORYSTATUS* status);

}  // namespace win
