// Self-registration of in-process servers: their classes, type libraries and component
// categories, written into HKLM\Software\Classes of the thread's current machine.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/com/module.h"
#include "platform/com/unknown.h"

namespace win {

using CATID = GUID;
using LCID = DWORD;
using OLECHAR = WCHAR;

inline constexpr HRESULT TYPE_E_REGISTRYACCESS = MakeHresult(0x8002801C);
inline constexpr HRESULT TYPE_E_LIBNOTREGISTERED = MakeHresult(0x8002801D);

inline constexpr CATID CATID_SafeForScripting =
    plat::ConstGuid("{7DD95801-9882-11CF-9FA9-00AA006C42C4}");
inline constexpr CATID CATID_SafeForInitializing =
    plat::ConstGuid("{7DD95802-9882-11CF-9FA9-00AA006C42C4}");

// The platform's standard component-categories manager, created in-process by this identifier.
inline constexpr CLSID CLSID_StdComponentCategoriesMgr =
    plat::ConstGuid("{0002E005-0000-0000-C000-000000000046}");

struct CATEGORYINFO {
    CATID catid;
    LCID lcid;
    OLECHAR szDescription[128];
};

// Categories under Software\Classes\Component Categories\{catid} (the description as the value
// named by the locale in hexadecimal, "409"); a class's categories under
// CLSID\{clsid}\Implemented Categories\{catid} (Required Categories for the Req calls).
struct ICatRegister : IUnknown {
    static constexpr IID kIid = plat::ConstGuid("{0002E012-0000-0000-C000-000000000046}");

    virtual HRESULT RegisterCategories(ULONG count, CATEGORYINFO* infos) = 0;
    virtual HRESULT UnRegisterCategories(ULONG count, CATID* catids) = 0;
    virtual HRESULT RegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* catids) = 0;
    virtual HRESULT UnRegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* catids) = 0;
    virtual HRESULT RegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID* catids) = 0;
    virtual HRESULT UnRegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID* catids) = 0;

  protected:
    ~ICatRegister() = default;
};

inline constexpr IID IID_ICatRegister = ICatRegister::kIid;

}  // namespace win

namespace plat::com {

// A type library as a module carries it: its identifier, version, name and the interfaces it
// describes (registered under Software\Classes\Interface with the automation marshaller).
struct TypeLibraryInfo {
    win::GUID libid;
    win::WORD major = 1;
    win::WORD minor = 0;
    std::string name;  // the library's help string, "KALREACH ActiveX Control module"
    struct Interface {
        win::IID iid;
        std::string name;  // "_DKALReach"
    };
    std::vector<Interface> interfaces;
};

// Writes TypeLib\{libid}\<major.minor> (its name, 0\win32 = the module's Windows path, FLAGS,
// HELPDIR) and the interfaces. REGDB_E_WRITEREGDB when the registry refuses.
win::HRESULT RegisterTypeLibrary(const TypeLibraryInfo& library, win::HMODULE module);
// Removes that version of the library and its interfaces; the library's key goes when no version
// is left. TYPE_E_REGISTRYACCESS when that version is not registered.
win::HRESULT UnregisterTypeLibrary(const win::GUID& libid, win::WORD major, win::WORD minor,
                                   const std::vector<win::IID>& interfaces = {});
// The same for a library as RegisterTypeLibrary registered it, its interfaces included.
win::HRESULT UnregisterTypeLibrary(const TypeLibraryInfo& library);

// What a class factory writes for its class.
struct ClassRegistration {
    win::CLSID clsid;
    std::string userTypeName;              // the class key's default value
    std::string progId;                    // "" for none
    std::string versionIndependentProgId;  // "" for none: with it, a key with CLSID and CurVer
    std::string threadingModel = "Apartment";
    // Controls: the mark of a control, ToolboxBitmap32 "<path>, <n>", MiscStatus, TypeLib and
    // Version.
    bool control = false;
    int toolboxBitmap = 1;
    std::optional<win::DWORD> miscStatus;
    std::optional<win::GUID> typeLibrary;
    std::string version = "1.0";
};

// Writes CLSID\{clsid} with InprocServer32 = the module's Windows path, and the ProgID keys.
// SELFREG_E_CLASS when the registry refuses.
win::HRESULT RegisterInprocClass(const ClassRegistration& reg, win::HMODULE module);
// Deletes CLSID\{clsid} with everything below it and the ProgID keys that point to it.
// SELFREG_E_CLASS when the registry refuses; a class that is not registered is no failure.
win::HRESULT UnregisterInprocClass(const win::CLSID& clsid, const std::string& progId,
                                   const std::string& versionIndependentProgId = {});

}  // namespace plat::com
