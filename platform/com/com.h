// The COM runtime of a machine: apartments per thread, creation of objects by class identifier or
// ProgID through the machine's registry, in-process servers loaded from the machine's drive.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/errors.h"
#include "platform/base/guid.h"
#include "platform/base/types.h"
#include "platform/com/unknown.h"

namespace win {

inline constexpr DWORD COINIT_MULTITHREADED = 0x0;
inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
inline constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
inline constexpr DWORD CLSCTX_SERVER =
    CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
inline constexpr DWORD CLSCTX_ALL = CLSCTX_SERVER | CLSCTX_INPROC_HANDLER;

// Per thread: S_OK the first time, S_FALSE when the thread is already initialised in the same
// mode (each success needs its CoUninitialize), RPC_E_CHANGED_MODE for the other mode (no
// CoUninitialize due).
HRESULT CoInitializeEx(void* reserved, DWORD coInit);
HRESULT CoInitialize(void* reserved);  // the single-threaded apartment
void CoUninitialize();

// Creation through HKLM\Software\Classes of the thread's current machine:
// CLSID\{clsid}\InprocServer32 names the server's Windows path on the machine's drive. Only
// in-process servers exist here. CO_E_NOTINITIALIZED without CoInitialize on the thread;
// REGDB_E_CLASSNOTREG when the class is not registered; HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)
// when the server file is missing or cannot be loaded; CO_E_ERRORINDLL when it lacks
// DllGetClassObject; otherwise what the server's DllGetClassObject, the factory and the object
// answer.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* serverInfo, REFIID iid,
                         void** object);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);
// Software\Classes\<progId>\CLSID, following CurVer to the current version's ProgID when the
// key itself names no class. CO_E_CLASSSTRING when the ProgID is unknown. ANSI text here.
HRESULT CLSIDFromProgID(const char* progId, CLSID* clsid);
// Accepts a braced class identifier or a ProgID.
HRESULT CLSIDFromString(const char* text, CLSID* clsid);
// Unloads every server that was loaded for COM creation and whose DllCanUnloadNow says S_OK.
void CoFreeUnusedLibraries();

// The braced text into `buffer` (room for `size` characters); the characters written with the
// terminator (39), or 0 when the buffer is too small.
int StringFromGUID2(REFGUID guid, WCHAR* buffer, int size);

}  // namespace win

namespace plat::com {

// Whether the thread has initialised COM (tests and the hosts' own checks).
bool ThreadInitialized();

// A class served by the platform itself rather than by a server on the machine's drive (the
// component-categories manager). `create` makes a new object with reference count 0.
using BuiltinCreator = win::IUnknown* (*)();
void RegisterBuiltinClass(const win::CLSID& clsid, BuiltinCreator create);

// Apartment scope for tests and programs: CoInitialize on construction, the balancing
// CoUninitialize on destruction when the initialisation succeeded.
class Apartment {
  public:
    explicit Apartment(win::DWORD coInit = win::COINIT_APARTMENTTHREADED)
        : hr_(win::CoInitializeEx(nullptr, coInit)) {}
    ~Apartment() {
        if (win::SUCCEEDED(hr_)) win::CoUninitialize();
    }
    Apartment(const Apartment&) = delete;
    Apartment& operator=(const Apartment&) = delete;
    win::HRESULT Result() const { return hr_; }

  private:
    win::HRESULT hr_;
};

// Creates an object and asks it for T: CoCreateInstance with the in-process context.
template <class T>
win::HRESULT CreateInstance(const win::CLSID& clsid, win::ComPtr<T>& out) {
    return win::CoCreateInstance(clsid, nullptr, win::CLSCTX_INPROC_SERVER, win::IidOf<T>(),
                                 out.VoidAddress());
}

}  // namespace plat::com
