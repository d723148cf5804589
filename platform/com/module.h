// Modules: the project's shared libraries loaded by their Windows path on the machine's drive, as
// LoadLibrary loads a DLL, and the module's own Windows path (GetModuleFileName).
//
// A module is loaded from the host file that Machine::HostPath gives for its Windows path, with
// the link resolved. The dynamic loader gives one handle per file, so two Windows paths that
// lead to the same file (two machines' links to one build) share one module; its Windows path is
// the one of the latest load by a new path, which is what a server registering itself needs
// (regsvr32 loads it by the path it is to register).
#pragma once

#include "platform/base/guid.h"
#include "platform/base/types.h"

namespace win {

struct ModuleRecord;
using HMODULE = ModuleRecord*;
using HINSTANCE = HMODULE;

inline constexpr DWORD DLL_PROCESS_DETACH = 0;
inline constexpr DWORD DLL_PROCESS_ATTACH = 1;

// The entry points a module may export, with C linkage and these names.
using DllMainProc = BOOL (*)(HINSTANCE module, DWORD reason, void* reserved);
using DllGetClassObjectProc = HRESULT (*)(REFCLSID clsid, REFIID iid, void** object);
using DllCanUnloadNowProc = HRESULT (*)();
using DllRegisterServerProc = HRESULT (*)();
using DllUnregisterServerProc = HRESULT (*)();

// Loads the module at a Windows path of the thread's current machine (relative paths from C:\)
// and calls its DllMain with DLL_PROCESS_ATTACH on the first load. Null on failure, with
// SetLastError-style code in *error when given: ERROR_MOD_NOT_FOUND for a missing file,
// ERROR_BAD_FORMAT for a file that is not a loadable library.
HMODULE LoadLibrary(const char* windowsPath, DWORD* error = nullptr);
// Drops one load; the last calls DllMain with DLL_PROCESS_DETACH and unloads.
BOOL FreeLibrary(HMODULE module);
// An exported entry point (C linkage) of the module, or null.
void* GetProcAddress(HMODULE module, const char* name);
// The module's Windows path, cut to `size` - 1 characters and terminated; the number of
// characters copied without the terminator (0 for an unknown module). A null module is the
// program itself: its path as this machine would show it, or its host path when it was not
// started from the machine's drive.
DWORD GetModuleFileName(HMODULE module, char* buffer, DWORD size);

}  // namespace win

namespace plat::com {

// The module that holds `address` (a function or object of a loaded server): how a server
// without DllMain finds its own handle. Null when no loaded module holds it.
win::HMODULE ModuleOf(const void* address);

}  // namespace plat::com
