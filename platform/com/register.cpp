/*
 * Writes and removes COM registration under HKEY_LOCAL_MACHINE\Software\Classes: in-process
 * classes with their ProgID keys, type libraries with their dispatch interfaces, and component
 * categories through a built-in ICatRegister object. Small helpers wrap the registry calls so that
 * each opens, acts on and closes its own key. SetText and MakeKey create any missing keys on the
 * way, and DeleteTree removes a whole subtree, deepest keys first. Registration writes its values
 * in a fixed order and stops at the first refusal, giving one HRESULT per call. Removal treats a
 * key that is already gone as done and prunes list keys left empty.
 */
#include "platform/com/register.h"

#include <cstdio>
#include <string>

#include "platform/base/codepage.h"
#include "platform/com/com.h"
#include "platform/registry/registry.h"

namespace plat::com {
namespace {

using namespace win;

// Every path below is relative to HKEY_LOCAL_MACHINE, and the trailing backslash lets callers
// append a subkey name directly, as in kClasses + "TypeLib\\".
const std::string kClasses = "Software\\Classes\\";

// Creates or opens the key for writing and stores value as REG_SZ, with a size that counts the
// terminating null, so "0" is written as 2 bytes. It returns the first registry error, or
// ERROR_SUCCESS.
LONG SetText(const std::string& keyPath, const char* name, const std::string& value) {
    HKEY key = nullptr;
    LONG rc = RegCreateKeyEx(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr,
                             REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS) return rc;
    rc = RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
    return rc;
}

// Ensures an empty key exists, as category marks are. An existing key also succeeds, since
// RegCreateKeyEx opens it.
LONG MakeKey(const std::string& keyPath) {
    HKEY key = nullptr;
    LONG rc = RegCreateKeyEx(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr,
                             REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr);
    if (rc == ERROR_SUCCESS) RegCloseKey(key);
    return rc;
}

// Opening for reading is the whole test; the handle is closed again at once.
bool KeyExists(const std::string& keyPath) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// False both when the key has no subkeys and when it cannot be opened. Only index 0 is asked for,
// since one child is enough.
bool HasSubkeys(const std::string& keyPath) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    char name[256];
    bool any = RegEnumKey(key, 0, name, sizeof name) == ERROR_SUCCESS;
    RegCloseKey(key);
    return any;
}

// Deletes a key and everything below it; a key that is not there is no failure.
LONG DeleteTree(const std::string& keyPath) {
    HKEY key = nullptr;
    LONG rc = RegOpenKeyEx(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key);
    if (rc == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
    if (rc != ERROR_SUCCESS) return rc;
    // Names are gathered and the handle closed before any deletion, so removing children cannot
    // shift the indices the enumeration walks.
    std::vector<std::string> children;
    char name[256];
    for (DWORD i = 0; RegEnumKey(key, i, name, sizeof name) == ERROR_SUCCESS; ++i)
        children.emplace_back(name);
    RegCloseKey(key);
    // Children go before the key itself, so the key is empty when RegDeleteKey removes it. The
    // first child that fails stops the walk, and its error is returned.
    for (const auto& child : children)
        if (LONG c = DeleteTree(keyPath + "\\" + child); c != ERROR_SUCCESS) return c;
    return RegDeleteKey(HKEY_LOCAL_MACHINE, keyPath.c_str());
}

// Zero-initialised, so a failed lookup gives an empty path instead of stack contents.
std::string ModulePath(HMODULE module) {
    char path[260] = {};
    GetModuleFileName(module, path, sizeof path);
    return path;
}

std::string ClassKey(const CLSID& clsid) {
    return kClasses + "CLSID\\" + GuidText(clsid);
}

// ERROR_SUCCESS maps to S_OK and any other Win32 code to its HRESULT_FROM_WIN32 form.
HRESULT FromWin32(LONG rc) {
    return rc == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(rc);
}

// The standard component-categories manager, built into the platform.
class CategoryManager final : public ComObject<ICatRegister> {
  public:
    // Each description is stored as a value named by the locale in hexadecimal, so lcid 1033
    // becomes the value "409". The text is copied up to its first null or its 128th unit, then
    // converted to the ANSI code page. A zero count with null infos succeeds, and categories
    // written before a failure stay.
    HRESULT RegisterCategories(ULONG count, CATEGORYINFO* infos) override {
        if (count && !infos) return E_POINTER;
        for (ULONG i = 0; i < count; ++i) {
            std::u16string description;
            for (int k = 0; k < 128 && infos[i].szDescription[k]; ++k)
                description += infos[i].szDescription[k];
            char locale[16];
            std::snprintf(locale, sizeof locale, "%x", static_cast<unsigned>(infos[i].lcid));
            LONG rc = SetText(kClasses + "Component Categories\\" + GuidText(infos[i].catid),
                              locale, WideToAnsi(description));
            if (rc != ERROR_SUCCESS) return FromWin32(rc);
        }
        return S_OK;
    }
    // DeleteTree succeeds on a missing key, so removing a category that was never registered is no
    // error.
    HRESULT UnRegisterCategories(ULONG count, CATID* catids) override {
        if (count && !catids) return E_POINTER;
        for (ULONG i = 0; i < count; ++i)
            if (LONG rc = DeleteTree(kClasses + "Component Categories\\" + GuidText(catids[i])))
                return FromWin32(rc);
        return S_OK;
    }
    HRESULT RegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* catids) override {
        return Mark(clsid, "Implemented Categories", count, catids);
    }
    HRESULT UnRegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* catids) override {
        return Unmark(clsid, "Implemented Categories", count, catids);
    }
    HRESULT RegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID* catids) override {
        return Mark(clsid, "Required Categories", count, catids);
    }
    HRESULT UnRegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID* catids) override {
        return Unmark(clsid, "Required Categories", count, catids);
    }

  private:
    // Creates one empty key per category under ClassKey\list, creating the class key as well if it
    // is absent. A zero count is accepted even with a null array.
    static HRESULT Mark(REFCLSID clsid, const char* list, ULONG count, CATID* catids) {
        if (count && !catids) return E_POINTER;
        for (ULONG i = 0; i < count; ++i)
            if (LONG rc = MakeKey(ClassKey(clsid) + "\\" + list + "\\" + GuidText(catids[i])))
                return FromWin32(rc);
        return S_OK;
    }
    // Entries that are already gone count as removed, so unmarking twice succeeds.
    static HRESULT Unmark(REFCLSID clsid, const char* list, ULONG count, CATID* catids) {
        if (count && !catids) return E_POINTER;
        std::string listKey = ClassKey(clsid) + "\\" + list;
        for (ULONG i = 0; i < count; ++i)
            if (LONG rc = DeleteTree(listKey + "\\" + GuidText(catids[i]))) return FromWin32(rc);
        // The list key goes with its last entry, so that a class leaves nothing behind.
        if (KeyExists(listKey) && !HasSubkeys(listKey)) DeleteTree(listKey);
        return S_OK;
    }
};

// Runs during static initialisation, so the manager can be created before any caller asks for
// CLSID_StdComponentCategoriesMgr. The bool only gives the lambda a place to run. The nothrow new
// yields null when allocation fails.
const bool kManagerRegistered = [] {
    RegisterBuiltinClass(CLSID_StdComponentCategoriesMgr,
                         []() -> IUnknown* { return new (std::nothrow) CategoryManager; });
    return true;
}();

// The automation marshaller that dispatch interfaces are registered with.
constexpr const char* kPSDispatch = "{00020420-0000-0000-C000-000000000046}";

// Major and minor in lower-case hexadecimal: 1 and 0 give "1.0", and 1 and 10 give "1.a".
std::string VersionText(WORD major, WORD minor) {
    char v[16];
    std::snprintf(v, sizeof v, "%x.%x", major, minor);
    return v;
}

}  // namespace

// Each write runs only while rc is still zero. After the first refusal every later step, the
// interface loop included, does nothing, and the result is REGDB_E_WRITEREGDB.
HRESULT RegisterTypeLibrary(const TypeLibraryInfo& library, HMODULE module) {
    std::string libKey = kClasses + "TypeLib\\" + GuidText(library.libid);
    std::string verKey = libKey + "\\" + VersionText(library.major, library.minor);
    std::string path = ModulePath(module);
    // HELPDIR is the module's folder: for C:\Program Files\KalTest\KALTEST.DLL it is C:\Program
    // Files\KalTest. A path without a backslash gives an empty folder.
    std::string folder =
        path.substr(0, path.rfind('\\') == std::string::npos ? 0 : path.rfind('\\'));
    LONG rc = SetText(verKey, "", library.name);
    if (!rc) rc = SetText(verKey + "\\0\\win32", "", path);
    if (!rc) rc = SetText(verKey + "\\FLAGS", "", "0");
    if (!rc) rc = SetText(verKey + "\\HELPDIR", "", folder);
    for (const auto& i : library.interfaces) {
        std::string key = kClasses + "Interface\\" + GuidText(i.iid);
        if (!rc) rc = SetText(key, "", i.name);
        if (!rc) rc = SetText(key + "\\ProxyStubClsid", "", kPSDispatch);
        if (!rc) rc = SetText(key + "\\ProxyStubClsid32", "", kPSDispatch);
        if (!rc) rc = SetText(key + "\\TypeLib", "", GuidText(library.libid));
        if (!rc)
            rc = SetText(key + "\\TypeLib", "Version", VersionText(library.major, library.minor));
    }
    return rc == ERROR_SUCCESS ? S_OK : REGDB_E_WRITEREGDB;
}

// Fails with TYPE_E_REGISTRYACCESS before touching anything when that version is not registered.
// Interface keys go first, then the version key.
HRESULT UnregisterTypeLibrary(const GUID& libid, WORD major, WORD minor,
                              const std::vector<IID>& interfaces) {
    std::string libKey = kClasses + "TypeLib\\" + GuidText(libid);
    std::string verKey = libKey + "\\" + VersionText(major, minor);
    if (!KeyExists(verKey)) return TYPE_E_REGISTRYACCESS;
    for (const auto& iid : interfaces)
        if (DeleteTree(kClasses + "Interface\\" + GuidText(iid))) return TYPE_E_REGISTRYACCESS;
    if (DeleteTree(verKey)) return TYPE_E_REGISTRYACCESS;
    // The library key is removed only when no other version remains under it. HasSubkeys is also
    // false for a missing key, and DeleteTree then has nothing to do.
    if (!HasSubkeys(libKey)) DeleteTree(libKey);
    return S_OK;
}

// Passes just the interface identifiers RegisterTypeLibrary wrote, so this removes what that call
// added.
HRESULT UnregisterTypeLibrary(const TypeLibraryInfo& library) {
    std::vector<IID> interfaces;
    for (const auto& i : library.interfaces) interfaces.push_back(i.iid);
    return UnregisterTypeLibrary(library.libid, library.major, library.minor, interfaces);
}

// The class key and InprocServer32 come first, then the optional parts, each guarded by !rc so the
// first refusal stops the rest while keys already written stay. An empty threadingModel, progId or
// versionIndependentProgId leaves that entry out.
HRESULT RegisterInprocClass(const ClassRegistration& reg, HMODULE module) {
    std::string key = ClassKey(reg.clsid);
    std::string clsidText = GuidText(reg.clsid);
    std::string path = ModulePath(module);
    LONG rc = SetText(key, "", reg.userTypeName);
    if (!rc) rc = SetText(key + "\\InprocServer32", "", path);
    if (!rc && !reg.threadingModel.empty())
        rc = SetText(key + "\\InprocServer32", "ThreadingModel", reg.threadingModel);
    if (!rc && !reg.progId.empty()) rc = SetText(key + "\\ProgID", "", reg.progId);
    if (!rc && !reg.versionIndependentProgId.empty())
        rc = SetText(key + "\\VersionIndependentProgID", "", reg.versionIndependentProgId);
    // A control gets an empty Control key and its toolbox bitmap as "<path>, <n>". With the
    // default toolboxBitmap that is "C:\Program Files\KalTest\KALTEST.DLL, 1".
    if (reg.control) {
        if (!rc) rc = MakeKey(key + "\\Control");
        if (!rc)
            rc = SetText(key + "\\ToolboxBitmap32", "",
                         path + ", " + std::to_string(reg.toolboxBitmap));
    }
    // MiscStatus holds "0" as its default and the status in decimal under subkey 1, so 0x20 is
    // written as "32".
    if (!rc && reg.miscStatus) {
        rc = SetText(key + "\\MiscStatus", "", "0");
        if (!rc) rc = SetText(key + "\\MiscStatus\\1", "", std::to_string(*reg.miscStatus));
    }
    if (!rc && reg.typeLibrary) rc = SetText(key + "\\TypeLib", "", GuidText(*reg.typeLibrary));
    if (!rc && reg.typeLibrary) rc = SetText(key + "\\Version", "", reg.version);
    if (!rc && !reg.progId.empty()) {
        rc = SetText(kClasses + reg.progId, "", reg.userTypeName);
        if (!rc) rc = SetText(kClasses + reg.progId + "\\CLSID", "", clsidText);
    }
    // The version-independent key names the class and, through CurVer, the versioned ProgID.
    // CurVer is left out when there is no progId.
    if (!rc && !reg.versionIndependentProgId.empty()) {
        std::string vi = kClasses + reg.versionIndependentProgId;
        rc = SetText(vi, "", reg.userTypeName);
        if (!rc) rc = SetText(vi + "\\CLSID", "", clsidText);
        if (!rc && !reg.progId.empty()) rc = SetText(vi + "\\CurVer", "", reg.progId);
    }
    return rc == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
}

// The class key goes first, and the ProgID keys follow only while nothing has failed. A missing
// class key is success, since DeleteTree treats it so.
HRESULT UnregisterInprocClass(const CLSID& clsid, const std::string& progId,
                              const std::string& versionIndependentProgId) {
    LONG rc = DeleteTree(ClassKey(clsid));
    for (const auto* name : {&progId, &versionIndependentProgId}) {
        // Empty names are skipped. So is any name with a backslash, because it would name a key
        // deeper in the classes tree than a ProgID key.
        if (rc || name->empty() || name->find('\\') != std::string::npos) continue;
        rc = DeleteTree(kClasses + *name);
    }
    return rc == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
}

}  // namespace plat::com
