/*
 * The control's scripted members. Each keyed member first checks its key argument against the
 * method key for its dispatch identifier. Only after that does it build a path below the version
 * subkey and read or write the registry of this or a named machine. Members answer through
 * call.Return: 1 or 0 for actions, and text for reads, with the empty text on any failure. Several
 * members also set a by-reference status argument. Key closes every handle it opens, and the
 * machine list is built by its members on first use.
 */
#include "shell/far/far_ctrl.h"

#include <string>

#include "hwlib/common/product_key.h"
#include "platform/registry/registry.h"
#include "shell/common/machine_access.h"
#include "shell/far/far_keys.h"

namespace kal::far {

using namespace win;

namespace {

// The control's fixed buffers; a text that would not fit is refused, never cut.
constexpr std::size_t kPathSize = 512;
constexpr std::size_t kReadPathSize = 256;  // GetRegSZValue's key path
constexpr std::size_t kDataSize = 256;
constexpr std::size_t kValueSize = 512;
// ConnectionName as KALHelm writes it: up to 255 characters.
constexpr std::size_t kConnectionSize = 256;
constexpr std::size_t kValueNameSize = 256;
constexpr std::size_t kSubKeyNameSize = 512;
constexpr std::size_t kEnumNameSize = 256;
constexpr std::size_t kVersionSize = 16;

// The value name the control writes and reads; value names ignore case, so it is ConnectionName.
constexpr const char* kConnectionValue = "connectionName";

// A relative key path that names no key below the one it starts from.
bool NamesNoSubkey(const std::string& subKey) {
    // True for the empty text and for texts made only of backslashes, which the registry reads as
    // the start key itself; any other character makes it false.
    return subKey.find_first_not_of('\\') == std::string::npos;
}

// One key of this machine's registry, closed on every way out.
class Key {
  public:
    // Failure leaves the handle null, so both the bool test and the destructor see an unopened
    // key.
    Key(const std::string& path, REGSAM sam) {
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, sam, &key_) != ERROR_SUCCESS)
            key_ = nullptr;
    }
    ~Key() {
        if (key_) RegCloseKey(key_);
    }
    // Not copyable, so each opened handle is closed exactly once.
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    explicit operator bool() const { return key_ != nullptr; }
    HKEY Handle() const { return key_; }

  private:
    HKEY key_ = nullptr;
};

// Deletes the first value (or subkey) of the key again and again until none is left.
bool DeleteEveryValue(const std::string& path) {
    // Always enumerates index 0, since each deletion renumbers the remaining values. The key is
    // opened for query and then again for set-value, and each handle is closed at the end of its
    // block or turn of the loop.
    for (;;) {
        char name[kValueNameSize];
        DWORD size = sizeof name;
        LONG rc;
        {
            Key key(path, KEY_QUERY_VALUE);
            if (!key) return false;
            rc = RegEnumValue(key.Handle(), 0, name, &size, nullptr, nullptr, nullptr, nullptr);
        }
        // A key with no values ends the loop with true at once. Any enumeration or delete failure
        // stops it with false, and values already deleted stay deleted.
        if (rc == ERROR_NO_MORE_ITEMS) return true;
        if (rc != ERROR_SUCCESS) return false;
        Key key(path, KEY_SET_VALUE);
        if (!key || RegDeleteValue(key.Handle(), name) != ERROR_SUCCESS) return false;
    }
}

// Deletes subkey 0 until none is left, reopening the key each time. RegDeleteKey refuses a subkey
// that has subkeys of its own, which ends the loop with false and keeps earlier deletions.
bool DeleteEverySubkey(const std::string& path) {
    for (;;) {
        Key key(path, KEY_READ);
        if (!key) return false;
        char name[kSubKeyNameSize];
        DWORD size = sizeof name;
        LONG rc = RegEnumKeyEx(key.Handle(), 0, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) return true;
        if (rc != ERROR_SUCCESS || RegDeleteKey(key.Handle(), name) != ERROR_SUCCESS) return false;
    }
}

// The 1 or 0 that action members return and that status arguments receive.
Variant Result(bool done) {
    return Variant(LONG{done ? 1 : 0});
}

// The start of a member that reports a status: a wrong key answers the empty text with status
// 0; a version path that cannot be built, the empty text with the status untouched.
bool KeyedVersionPath(plat::DispCall& call, std::size_t keyArgument, DISPID id, Variant& status,
                      const std::string& machine, const std::string& subKey, std::string& path) {
    // The key is checked before any path is built, so a wrong key never touches the registry.
    bool keyed = KeyMatches(call, keyArgument, id);
    if (keyed && shell::VersionKeyPath(machine, subKey, kPathSize, path)) return true;
    if (!keyed) status = Variant(LONG{0});
    call.Return(Variant(std::string()));
    return false;
}

}  // namespace

CKALFarCtrl::CKALFarCtrl(plat::ModuleCounts& counts)
    : ControlObject("KALFar", 1200, 1200), counted_(counts) {}

void CKALFarCtrl::Design(plat::ui::Surface& surface) {
    surface.SetBackColor(plat::ui::Rgb(255, 255, 255));
}

const plat::DispatchMap<CKALFarCtrl>& CKALFarCtrl::DispMap() {
    using C = CKALFarCtrl;
    constexpr WORD M = DISPATCH_METHOD;
    // Status marks by-reference long arguments that members assign as out-values. The key
    // argument's position in each row is what the member passes to KeyMatches, together with the
    // row's identifier.
    constexpr VARTYPE S = VT_BSTR, I = VT_I4, Status = VT_BYREF | VT_I4;
    // Identifiers 12 and 18 answer 0 through Zero. Identifier 14 sets its status to 0 and answers
    // empty through NoValue. Identifiers 19 and 21 take no arguments.
    static const plat::DispatchMap<C> map{{
        {1, "GetMachineName", M, {I, S}, &C::GetMachineName},
        {2, "GetMachineCnt", M, {S}, &C::GetMachineCnt},
        {3, "SetRegConnectionName", M, {S, S}, &C::SetRegConnectionName},
        {4, "SetRegSZValue", M, {S, S, S, S, S}, &C::SetRegSZValue},
        {5, "DeleteRegValue", M, {S, S, S}, &C::DeleteRegValue},
        {6, "GetRegConnectionName", M, {Status, S}, &C::GetRegConnectionName},
        {7, "GetRegSZValue", M, {S, S, S, Status, S}, &C::GetRegSZValue},
        {8, "SetRegKey", M, {S, S, S}, &C::SetRegKey},
        {9, "DeleteRegKey", M, {S, S, S}, &C::DeleteRegKey},
        {10, "EnumRegKey", M, {S, VT_I2, Status, S}, &C::EnumRegKey},
        {11, "GetBannerString", M, {S, S}, &C::GetBannerString},
        {12, "RunApp", M, {I, S}, &C::Zero},
        {13, "SetRegSZValueEx", M, {S, I, S, S}, &C::SetRegSZValueEx},
        {14, "GetRegSZValueEx", M, {S, I, Status, S}, &C::NoValue},
        {15, "GetKVOVersion", M, {S, Status, S}, &C::GetKVOVersion},
        {16, "RefreshInf", M, {S}, &C::RefreshInf},
        {17, "GetInstallPath", M, {S}, &C::GetInstallPath},
        {18, "SetInstallPath", M, {S, S}, &C::Zero},
        {19, "IsBannerString", M, {}, &C::IsBannerString},
        {20, "DeleteRegValueEx", M, {S, S, I}, &C::DeleteRegValueEx},
        {21, "ExportLog", M, {}, &C::ExportLog},
        {22, "GetRegMyDocumentPath", M, {S}, &C::GetRegMyDocumentPath},
    }};
    return map;
}

void CKALFarCtrl::Zero(plat::DispCall& call) {
    call.Return(Result(false));
}

void CKALFarCtrl::NoValue(plat::DispCall& call) {
    call[2] = Variant(LONG{0});
    call.Return(Variant(std::string()));
}

void CKALFarCtrl::SetRegConnectionName(plat::DispCall& call) {
    const std::string& host = call[0].AsString();
    std::string path;
    // Nothing is checked or written unless the key matches. A name of 256 or more characters is
    // refused, and the value always goes under this machine's version subkey.
    call.Return(
        Result(KeyMatches(call, 1, 3) && host.size() < kConnectionSize &&
               shell::VersionKeyPath("", "", kPathSize, path) &&
               common::SetMachineStringValue("", path.c_str(), kConnectionValue, host.c_str())));
}

void CKALFarCtrl::SetRegSZValue(plat::DispCall& call) {
    const std::string& machine = call[0].AsString();
    const std::string& data = call[3].AsString();
    std::string path;
    // Writes data as a string value, named by argument 2, under subkey argument 1 of the given
    // machine's version subkey; the data must stay below 256 characters.
    call.Return(Result(KeyMatches(call, 4, 4) && data.size() < kDataSize &&
                       shell::VersionKeyPath(machine, call[1].AsString(), kPathSize, path) &&
                       common::SetMachineStringValue(machine.c_str(), path.c_str(),
                                                     call[2].AsString().c_str(), data.c_str())));
}

void CKALFarCtrl::DeleteRegValue(plat::DispCall& call) {
    const std::string& subKey = call[0].AsString();
    const std::string& valueName = call[1].AsString();
    std::string path;
    bool done = KeyMatches(call, 2, 5) && shell::VersionKeyPath("", subKey, kPathSize, path);
    if (done && valueName.empty())
        // Every value of the version subkey itself would take ConnectionName and PathName with it.
        done = !NamesNoSubkey(subKey) && DeleteEveryValue(path);
    else if (done)
        done = common::DeleteMachineValue("", path.c_str(), valueName.c_str());
    call.Return(Result(done));
}

void CKALFarCtrl::GetRegConnectionName(plat::DispCall& call) {
    // A wrong key leaves the status argument as it was, unlike members that start with
    // KeyedVersionPath.
    if (!KeyMatches(call, 1, 6)) {
        call.Return(Variant(std::string()));
        return;
    }
    std::string name;
    bool done = shell::ReadVersionText("", "", kConnectionValue, kPathSize, kConnectionSize, name);
    // Status 1 and the name when the read worked; status 0 and the empty text otherwise.
    call[0] = Result(done);
    call.Return(Variant(done ? name : std::string()));
}

void CKALFarCtrl::GetRegSZValue(plat::DispCall& call) {
    std::string value;
    bool done =
        KeyMatches(call, 4, 7) &&
        shell::ReadVersionText(call[0].AsString(), call[1].AsString(), call[2].AsString().c_str(),
                               kReadPathSize, kValueSize, value);
    call[3] = Result(done);
    call.Return(Variant(done ? value : std::string()));
}

void CKALFarCtrl::SetRegKey(plat::DispCall& call) {
    std::string path;
    bool done =
        KeyMatches(call, 2, 8) && shell::VersionKeyPath("", call[0].AsString(), kPathSize, path);
    if (done) {
        // Needs only create-subkey access on the parent. RegCreateKeyEx also opens a subkey that
        // already exists, which counts as done.
        Key parent(path, KEY_CREATE_SUB_KEY);
        HKEY created = nullptr;
        done = parent && RegCreateKeyEx(parent.Handle(), call[1].AsString().c_str(), 0, nullptr,
                                        REG_OPTION_NON_VOLATILE, KEY_READ, nullptr, &created,
                                        nullptr) == ERROR_SUCCESS;
        // Only the new key's existence matters, so its handle is closed at once.
        if (created) RegCloseKey(created);
    }
    call.Return(Result(done));
}

void CKALFarCtrl::DeleteRegKey(plat::DispCall& call) {
    const std::string& rootKey = call[0].AsString();
    const std::string& subKey = call[1].AsString();
    std::string path;
    bool done = KeyMatches(call, 2, 9) && shell::VersionKeyPath("", rootKey, kPathSize, path);
    if (done && subKey.empty()) {
        // Every subkey of the version subkey itself would take the product's settings with it.
        done = !NamesNoSubkey(rootKey) && DeleteEverySubkey(path);
    } else if (done) {
        // subKey is relative to rootKey's key and is refused when it names that key itself.
        Key parent(path, KEY_READ);
        done = !NamesNoSubkey(subKey) && parent &&
               RegDeleteKey(parent.Handle(), subKey.c_str()) == ERROR_SUCCESS;
    }
    call.Return(Result(done));
}

void CKALFarCtrl::EnumRegKey(plat::DispCall& call) {
    Variant& status = call[2];
    std::string path;
    if (!KeyedVersionPath(call, 3, 10, status, "", call[0].AsString(), path)) return;
    // Status ends as 1 with the subkey's name, or -1 for a negative index or past the last subkey.
    // It is 0 when the key cannot be opened or enumeration fails otherwise, and the name is then
    // empty.
    LONG result = 0;
    std::string name;
    Key key(path, KEY_READ);
    SHORT index = call[1].AsI2();
    if (key && index < 0) {
        result = -1;
    } else if (key) {
        char buffer[kEnumNameSize];
        DWORD size = sizeof buffer;
        LONG rc = RegEnumKeyEx(key.Handle(), static_cast<DWORD>(index), buffer, &size, nullptr,
                               nullptr, nullptr, nullptr);
        if (rc == ERROR_SUCCESS) {
            result = 1;
            name.assign(buffer, size);
        } else if (rc == ERROR_NO_MORE_ITEMS) {
            result = -1;
        }
    }
    status = Variant(result);
    call.Return(Variant(name));
}

void CKALFarCtrl::GetBannerString(plat::DispCall& call) {
    std::string banner;
    bool done =
        KeyMatches(call, 1, 11) && shell::ReadVersionText(call[0].AsString(), "", "BannerString",
                                                          kPathSize, kValueSize, banner);
    call.Return(Variant(done ? banner : std::string()));
}

void CKALFarCtrl::GetKVOVersion(plat::DispCall& call) {
    Variant& status = call[1];
    std::string path;
    if (!KeyedVersionPath(call, 2, 15, status, call[0].AsString(), "", path)) return;
    // The text after the product key's path is the version subkey's name.
    path.pop_back();
    // Take a version path made of the product key's path, a backslash, the version name V and the
    // trailing backslash the empty subkey adds. pop_back drops that backslash, and substr skips
    // the product key's path and its separator to leave V.
    std::string version = path.substr(std::string(common::kProductRegistryKey).size() + 1);
    bool fits = version.size() < kVersionSize;
    // V must stay below 16 characters; a longer one gives status 0 and the empty text.
    status = Result(fits);
    call.Return(Variant(fits ? version : std::string()));
}

void CKALFarCtrl::GetInstallPath(plat::DispCall& call) {
    std::string pathName;
    bool done = KeyMatches(call, 0, 17) &&
                shell::ReadVersionText("", "", "PathName", kPathSize, kValueSize, pathName);
    call.Return(Variant(done ? pathName : std::string()));
}

void CKALFarCtrl::IsBannerString(plat::DispCall& call) {
    std::string machine, banner;
    // Takes no key, and the map gives it no arguments. The banner is read from the machine named
    // by ConnectionName, and only a non-empty banner gives 1.
    bool done =
        shell::ReadVersionText("", "", kConnectionValue, kPathSize, kConnectionSize, machine);
    // KALHelm writes "." for this machine; it is no name to look up on the network.
    if (machine == ".") machine.clear();
    done = done &&
           shell::ReadVersionText(machine, "", "BannerString", kPathSize, kValueSize, banner) &&
           !banner.empty();
    call.Return(Result(done));
}

void CKALFarCtrl::GetMachineName(plat::DispCall& call) {
    if (!KeyMatches(call, 1, 1)) {
        call.Return(Variant(std::string()));
        return;
    }
    // The list is built only while no domain is known. After that the stored names are used until
    // RefreshInf rebuilds them.
    if (machines_.NeedsBuild()) machines_.RefreshMachineList();
    call.Return(Variant(machines_.Name(call[0].AsI4())));
}

void CKALFarCtrl::GetMachineCnt(plat::DispCall& call) {
    if (!KeyMatches(call, 0, 2)) {
        // A wrong key answers 0, the same as an empty list.
        call.Return(Result(false));
        return;
    }
    if (machines_.NeedsBuild()) machines_.RefreshMachineList();
    call.Return(Variant(static_cast<LONG>(machines_.Count())));
}

void CKALFarCtrl::RefreshInf(plat::DispCall& call) {
    // Always rebuilds, skipping the domain look-up once a domain is known; 1 only when
    // RefreshMachineList reports 1.
    call.Return(Result(KeyMatches(call, 0, 16) && machines_.RefreshMachineList() == 1));
}

}  // namespace kal::far
