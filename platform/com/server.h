// The four entry points of an in-process server, exported with C linkage from its shared library.
// A server defines them (and DllMain when it wants its module handle) with KAL_COM_EXPORT.
#pragma once

#include "platform/com/module.h"
#include "platform/com/unknown.h"

#define KAL_COM_EXPORT extern "C" __attribute__((visibility("default")))

KAL_COM_EXPORT win::BOOL DllMain(win::HINSTANCE module, win::DWORD reason, void* reserved);
KAL_COM_EXPORT win::HRESULT DllGetClassObject(win::REFCLSID clsid, win::REFIID iid, void** object);
KAL_COM_EXPORT win::HRESULT DllCanUnloadNow();
KAL_COM_EXPORT win::HRESULT DllRegisterServer();
KAL_COM_EXPORT win::HRESULT DllUnregisterServer();
