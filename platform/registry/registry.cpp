/*
 * Implements the Win32 registry calls over each machine's in-memory hives. An HKEY is either a
 * predefined root, resolved to the calling thread's machine, or a pointer to a heap RegKeyHandle
 * registered in a global set. Each call resolves its handle, applies machine.ini denials or the
 * handle's granted rights, then runs a lambda inside Hive::Read or Hive::Write; Write saves the
 * file only when the lambda reports a change. ImportText, ExportText, SetString and SetDword give
 * the facility's own code access by textual key path, without handles.
 */
#include "platform/registry/registry.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/base/codepage.h"
#include "platform/registry/hive.h"

namespace win {

// The record an HKEY points to. It names its key by path rather than by Key pointer, so every call
// descends afresh and finds a key deleted since the open missing.
struct RegKeyHandle {
    plat::MachinePtr machine;
    plat::registry::Root root;
    std::vector<std::string> path;  // below the root
    // The rights asked for at open; WithKey requires each call's needed right among them.
    REGSAM granted;
};

}  // namespace win

namespace plat::registry {
namespace {

using win::DWORD;
using win::HKEY;
using win::LONG;
using win::REGSAM;

// The rights a "read" or "write" denial in machine.ini removes; "all" removes both sets.
constexpr REGSAM kReadRights = win::KEY_QUERY_VALUE | win::KEY_ENUMERATE_SUB_KEYS | win::KEY_NOTIFY;
constexpr REGSAM kWriteRights =
    win::KEY_SET_VALUE | win::KEY_CREATE_SUB_KEY | win::KEY_CREATE_LINK | win::DELETE;

// Guards gHandles, the set of live handle records; Resolve and RegCloseKey check membership, so a
// closed or unknown pointer is refused before it is dereferenced.
std::mutex gHandlesMutex;
std::set<HKEY> gHandles;

// The record stays owned by gHandles until RegCloseKey erases and deletes it.
HKEY NewHandle(win::RegKeyHandle h) {
    auto* p = new win::RegKeyHandle(std::move(h));
    std::lock_guard lock(gHandlesMutex);
    gHandles.insert(p);
    return p;
}

// A handle's machine, root and path; predefined keys resolve to the thread's machine.
bool Resolve(HKEY key, win::RegKeyHandle& out) {
    auto v = reinterpret_cast<std::uintptr_t>(key);
    if (key == win::HKEY_LOCAL_MACHINE || key == win::HKEY_CURRENT_USER ||
        key == win::HKEY_CLASSES_ROOT) {
        out.machine = ThisMachine();
        if (!out.machine) return false;
        out.root = key == win::HKEY_CURRENT_USER ? Root::CurrentUser : Root::LocalMachine;
        out.path.clear();
        // HKEY_CLASSES_ROOT is HKLM\SOFTWARE\Classes alone; nothing per user is merged in.
        if (key == win::HKEY_CLASSES_ROOT) out.path = {"SOFTWARE", "Classes"};
        out.granted = win::KEY_ALL_ACCESS;
        return true;
    }
    // The other predefined key values are not supported and fail here instead of being looked up
    // as handle records.
    if (v >= 0x80000000u && v < 0x80000010u) return false;
    std::lock_guard lock(gHandlesMutex);
    if (!gHandles.count(key)) return false;
    // Copied under the lock, so the caller works on its own copy even if another thread closes the
    // handle meanwhile.
    out = *key;
    return true;
}

// Rights machine.ini refuses on a key: "[registry.deny] HKLM\X = read|write|all".
REGSAM DeniedRights(const Machine& machine, Root root, const std::vector<std::string>& path) {
    // Denials accumulate over all rules: a rule covers its key and every key below, compared
    // case-insensitively component by component. Example: "HKLM\SOFTWARE = write" against path
    // SOFTWARE\Foo matches on its one part and yields kWriteRights. Rules of another root,
    // unparsable paths and unknown rights words are skipped.
    REGSAM denied = 0;
    for (const auto& [keyPath, rights] : machine.Section("registry.deny")) {
        Root r;
        std::string p;
        if (!ParseKeyPath(keyPath, r, p) || r != root) continue;
        auto parts = win::SplitPath(p);
        if (parts.size() > path.size()) continue;
        bool under = std::equal(parts.begin(), parts.end(), path.begin(),
                                [](const std::string& a, const std::string& b) { return win::EqualsNoCase(a, b); });
        if (!under) continue;
        if (win::EqualsNoCase(rights, "read")) denied |= kReadRights;
        else if (win::EqualsNoCase(rights, "write")) denied |= kWriteRights;
        else if (win::EqualsNoCase(rights, "all"))
            denied |= kReadRights | kWriteRights;
    }
    return denied;
}

// A null subKey gives the base path unchanged, so opening it yields a new handle to the same key.
std::vector<std::string> Join(const std::vector<std::string>& base, const char* sub) {
    std::vector<std::string> out = base;
    if (sub) {
        for (auto& p : win::SplitPath(sub)) out.push_back(std::move(p));
    }
    return out;
}

// Refuses when any asked right is denied on the path and checks the key exists now; the new handle
// then grants exactly `sam`.
LONG OpenKey(HKEY key, const char* subKey, REGSAM sam, HKEY* result) {
    if (!result) return win::ERROR_INVALID_PARAMETER;
    win::RegKeyHandle base;
    if (!Resolve(key, base)) return win::ERROR_INVALID_HANDLE;
    std::vector<std::string> path = Join(base.path, subKey);
    if (DeniedRights(*base.machine, base.root, path) & sam) return win::ERROR_ACCESS_DENIED;
    // Read yields the callback's code, or ERROR_BADDB when the hive file is malformed.
    LONG rc = Hive::Of(*base.machine, base.root)->Read([&](Key& top) {
        return top.Descend(path, path.size()) ? win::ERROR_SUCCESS : win::ERROR_FILE_NOT_FOUND;
    });
    if (rc != win::ERROR_SUCCESS) return rc;
    *result = NewHandle({base.machine, base.root, std::move(path), sam});
    return win::ERROR_SUCCESS;
}

// Runs `fn` on the handle's key, after checking the handle grants `need`.
template <typename Fn>
LONG WithKey(HKEY key, REGSAM need, bool write, Fn fn) {
    win::RegKeyHandle h;
    if (!Resolve(key, h)) return win::ERROR_INVALID_HANDLE;
    if ((h.granted & need) != need) return win::ERROR_ACCESS_DENIED;
    auto hive = Hive::Of(*h.machine, h.root);
    auto find = [&](Key& top) -> Key* { return top.Descend(h.path, h.path.size()); };
    if (write) {
        return hive->Write([&](Key& top, bool& changed) -> LONG {
            Key* k = find(top);
            if (!k) return win::ERROR_KEY_DELETED;
            return fn(*k, changed, h);
        });
    }
    return hive->Read([&](Key& top) -> LONG {
        Key* k = find(top);
        if (!k) return win::ERROR_KEY_DELETED;
        bool unused = false;
        return fn(*k, unused, h);
    });
}

// The Win32 size protocol: a null buffer only reports the size; a short one gets ERROR_MORE_DATA
// and the needed size, e.g. a 6-byte value with *size 4 sets *size to 6 and copies nothing.
LONG CopyData(const std::vector<win::BYTE>& data, win::BYTE* out, DWORD* size) {
    auto needed = static_cast<DWORD>(data.size());
    if (!out) {
        if (size) *size = needed;
        return win::ERROR_SUCCESS;
    }
    if (!size) return win::ERROR_INVALID_PARAMETER;
    if (*size < needed) {
        *size = needed;
        return win::ERROR_MORE_DATA;
    }
    if (needed) std::memcpy(out, data.data(), needed);
    *size = needed;
    return win::ERROR_SUCCESS;
}

// Copies a name into a buffer of `room` characters with its terminator.
LONG CopyName(const std::string& name, char* out, DWORD* room) {
    // *room counts the terminator on entry but not on success: "Run" with room 4 copies 4 bytes
    // and sets *room to 3; with room 3 it returns ERROR_MORE_DATA and leaves *room as it was.
    if (!out || !room) return win::ERROR_INVALID_PARAMETER;
    if (name.size() + 1 > *room) return win::ERROR_MORE_DATA;
    std::memcpy(out, name.c_str(), name.size() + 1);
    *room = static_cast<DWORD>(name.size());
    return win::ERROR_SUCCESS;
}

}  // namespace
}  // namespace plat::registry

namespace win {

using namespace plat::registry;

LONG RegOpenKeyEx(HKEY key, const char* subKey, DWORD, REGSAM sam, HKEY* result) {
    return OpenKey(key, subKey, sam, result);
}

LONG RegOpenKey(HKEY key, const char* subKey, HKEY* result) {
    return OpenKey(key, subKey, KEY_ALL_ACCESS, result);
}

// The class, options and security arguments are accepted and ignored.
LONG RegCreateKeyEx(HKEY key, const char* subKey, DWORD, char*, DWORD, REGSAM sam, void*,
                    HKEY* result, DWORD* disposition) {
    if (!result || !subKey) return ERROR_INVALID_PARAMETER;
    RegKeyHandle base;
    if (!Resolve(key, base)) return ERROR_INVALID_HANDLE;
    std::vector<std::string> path = Join(base.path, subKey);
    // The hive file must read back what is stored: Windows' limits, and no line break.
    if (KeyPathFault(path)) return ERROR_INVALID_PARAMETER;
    // Denials are computed once outside the lock and used twice: against the asked rights now, and
    // against creation inside the write.
    REGSAM denied = DeniedRights(*base.machine, base.root, path);
    if (denied & sam) return ERROR_ACCESS_DENIED;
    bool created = false;
    LONG rc = Hive::Of(*base.machine, base.root)->Write([&](Key& top, bool& changed) -> LONG {
        // The handle's own key must still exist before anything below it is opened or made.
        if (!top.Descend(base.path, base.path.size())) return ERROR_KEY_DELETED;
        // An existing key opens even where KEY_CREATE_SUB_KEY is denied; only making a new one is
        // refused.
        if (top.Descend(path, path.size())) return ERROR_SUCCESS;
        if (denied & KEY_CREATE_SUB_KEY) return ERROR_ACCESS_DENIED;
        // Ensure makes every missing level; changed follows `created`, so opening an existing key
        // saves nothing.
        top.Ensure(path, &created);
        changed = created;
        return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS) return rc;
    // `created` was set inside the write callback, which has returned by now.
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle({base.machine, base.root, std::move(path), sam});
    return ERROR_SUCCESS;
}

LONG RegCreateKey(HKEY key, const char* subKey, HKEY* result) {
    return RegCreateKeyEx(key, subKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, result, nullptr);
}

LONG RegCloseKey(HKEY key) {
    auto v = reinterpret_cast<std::uintptr_t>(key);
    // Predefined keys are never in gHandles; closing one succeeds and does nothing.
    if (v >= 0x80000000u && v < 0x80000010u) return ERROR_SUCCESS;
    std::lock_guard lock(gHandlesMutex);
    if (!gHandles.erase(key)) return ERROR_INVALID_HANDLE;
    delete key;
    return ERROR_SUCCESS;
}

LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD*, DWORD* type, BYTE* data,
                     DWORD* size) {
    // Data without a size is refused; null data with a size asks only for the length and type.
    if (data && !size) return ERROR_INVALID_PARAMETER;
    return WithKey(key, KEY_QUERY_VALUE, false, [&](Key& k, bool&, const RegKeyHandle&) -> LONG {
        // A null name means the default value, stored under the empty name.
        Value* v = k.FindValue(valueName ? valueName : "");
        if (!v) return ERROR_FILE_NOT_FOUND;
        if (type) *type = v->type;
        return CopyData(v->data, data, size);
    });
}

LONG RegSetValueEx(HKEY key, const char* valueName, DWORD, DWORD type, const BYTE* data,
                   DWORD size) {
    // The name is held to Windows' limits so the saved hive reads back; a null name sets the
    // default value.
    if ((!data && size) || (valueName && ValueNameFault(valueName))) return ERROR_INVALID_PARAMETER;
    return WithKey(key, KEY_SET_VALUE, true,
                   [&](Key& k, bool& changed, const RegKeyHandle&) -> LONG {
                       Value fresh{valueName ? valueName : "", type, {}};
                       // Size 0 stores empty data, and then data may be null.
                       if (size) fresh.data.assign(data, data + size);
                       k.SetValue(std::move(fresh));
                       // Set on every call, so rewriting an identical value still saves the file.
                       changed = true;
                       return ERROR_SUCCESS;
                   });
}

LONG RegDeleteValue(HKEY key, const char* valueName) {
    return WithKey(key, KEY_SET_VALUE, true, [&](Key& k, bool& changed, const RegKeyHandle&) -> LONG {
        // A missing value reports ERROR_FILE_NOT_FOUND and saves nothing.
        if (!k.RemoveValue(valueName ? valueName : "")) return ERROR_FILE_NOT_FOUND;
        changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteKey(HKEY key, const char* subKey) {
    if (!subKey || !*subKey) return ERROR_INVALID_PARAMETER;
    RegKeyHandle base;
    if (!Resolve(key, base)) return ERROR_INVALID_HANDLE;
    std::vector<std::string> path = Join(base.path, subKey);
    // subKey must add at least one component, so a name that splits into nothing cannot delete the
    // handle's own key.
    if (path.size() <= base.path.size()) return ERROR_INVALID_PARAMETER;
    // Denial is checked for DELETE on the target path; the handle's granted rights are not
    // consulted.
    if (DeniedRights(*base.machine, base.root, path) & DELETE) return ERROR_ACCESS_DENIED;
    return Hive::Of(*base.machine, base.root)->Write([&](Key& top, bool& changed) -> LONG {
        Key* parent = top.Descend(path, path.size() - 1);
        Key* target = parent ? parent->Child(path.back()) : nullptr;
        if (!target) return ERROR_FILE_NOT_FOUND;
        // Only a key without subkeys can go; its values do not block the deletion.
        if (!target->subkeys.empty()) return ERROR_ACCESS_DENIED;
        // The same case-insensitive comparator as Child, so find lands on the target just located.
        parent->subkeys.erase(parent->subkeys.find(path.back()));
        changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD*, char* className,
                  DWORD* classSize, FILETIME* lastWrite) {
    return WithKey(key, KEY_ENUMERATE_SUB_KEYS, false, [&](Key& k, bool&, const RegKeyHandle&) -> LONG {
        // Indices follow the map's case-insensitive name order, so they stay stable only while no
        // subkey is added or removed; std::next walks from the start each call.
        if (index >= k.subkeys.size()) return ERROR_NO_MORE_ITEMS;
        auto it = std::next(k.subkeys.begin(), index);
        LONG rc = CopyName(it->second->name, name, nameSize);
        if (rc != ERROR_SUCCESS) return rc;
        // No classes are stored: an empty class is written only when room is given, and the write
        // time is zero.
        if (className && classSize && *classSize) {
            className[0] = 0;
            *classSize = 0;
        }
        if (lastWrite) *lastWrite = {};
        return ERROR_SUCCESS;
    });
}

LONG RegEnumKey(HKEY key, DWORD index, char* name, DWORD nameSize) {
    // The size goes in by value, so the caller never learns the copied length.
    return RegEnumKeyEx(key, index, name, &nameSize, nullptr, nullptr, nullptr, nullptr);
}

LONG RegEnumValue(HKEY key, DWORD index, char* valueName, DWORD* valueNameSize, DWORD*,
                  DWORD* type, BYTE* data, DWORD* dataSize) {
    if (data && !dataSize) return ERROR_INVALID_PARAMETER;
    return WithKey(key, KEY_QUERY_VALUE, false, [&](Key& k, bool&, const RegKeyHandle&) -> LONG {
        // Values enumerate in creation order; the first call on a key loaded from file converts
        // its pending value lines.
        if (index >= k.Values().size()) return ERROR_NO_MORE_ITEMS;
        const Value& v = k.Values()[index];
        LONG rc = CopyName(v.name, valueName, valueNameSize);
        if (rc != ERROR_SUCCESS) return rc;
        if (type) *type = v.type;
        return CopyData(v.data, data, dataSize);
    });
}

LONG RegQueryInfoKey(HKEY key, char* className, DWORD* classSize, DWORD*, DWORD* subKeys,
                     DWORD* maxSubKeyLen, DWORD* maxClassLen, DWORD* values, DWORD* maxValueNameLen,
                     DWORD* maxValueLen, DWORD* securityDescriptor, FILETIME* lastWrite) {
    // Lengths are byte counts of names and data. Example: values "A" with 4 bytes and "Path" with
    // 20 give maxValueNameLen 4 and maxValueLen 20.
    return WithKey(key, KEY_QUERY_VALUE, false, [&](Key& k, bool&, const RegKeyHandle&) -> LONG {
        if (className && classSize && *classSize) className[0] = 0;
        if (classSize) *classSize = 0;
        if (subKeys) *subKeys = static_cast<DWORD>(k.subkeys.size());
        if (maxSubKeyLen) {
            std::size_t m = 0;
            for (const auto& [n, c] : k.subkeys) m = std::max(m, c->name.size());
            *maxSubKeyLen = static_cast<DWORD>(m);
        }
        if (maxClassLen) *maxClassLen = 0;
        if (values) *values = static_cast<DWORD>(k.Values().size());
        std::size_t mn = 0, md = 0;
        for (const auto& v : k.Values()) {
            mn = std::max(mn, v.name.size());
            md = std::max(md, v.data.size());
        }
        if (maxValueNameLen) *maxValueNameLen = static_cast<DWORD>(mn);
        if (maxValueLen) *maxValueLen = static_cast<DWORD>(md);
        if (securityDescriptor) *securityDescriptor = 0;
        if (lastWrite) *lastWrite = {};
        return ERROR_SUCCESS;
    });
}

LONG RegConnectRegistry(const char* machineName, HKEY key, HKEY* result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    // Only HKLM and HKEY_USERS can be connected; any other key is refused as an invalid handle.
    if (key != HKEY_LOCAL_MACHINE && key != HKEY_USERS) return ERROR_INVALID_HANDLE;
    plat::MachinePtr self = plat::ThisMachine();
    if (!self) return ERROR_BAD_NETPATH;
    plat::MachinePtr target = plat::FindMachine(machineName ? machineName : "");
    if (!target) return ERROR_BAD_NETPATH;
    // Connecting to the caller's own machine skips the remote settings; a remote one may be
    // unreachable, have remote access switched off ("off" or "no"), or deny it.
    if (target != self) {
        if (target->Unreachable()) return ERROR_BAD_NETPATH;
        auto remote = target->Setting("registry", "remote");
        if (remote && (EqualsNoCase(*remote, "off") || EqualsNoCase(*remote, "no"))) return ERROR_BAD_NETPATH;
        auto access = target->Setting("registry", "remote_access");
        if (access && EqualsNoCase(*access, "deny")) return ERROR_ACCESS_DENIED;
    }
    // HKEY_USERS holds the one user's hive here.
    Root root = key == HKEY_USERS ? Root::CurrentUser : Root::LocalMachine;
    *result = NewHandle({target, root, {}, KEY_ALL_ACCESS});
    return ERROR_SUCCESS;
}

}  // namespace win

namespace plat::registry {

// Parsing completes first, and only the roots the text mentions are loaded and written.
void ImportText(const Machine& machine, std::string_view text, const std::string& sourceName) {
    std::vector<RegOp> ops = ParseRegText(text, sourceName);  // throws before anything changes
    std::vector<Root> roots;
    for (Root root : {Root::LocalMachine, Root::CurrentUser}) {
        if (std::any_of(ops.begin(), ops.end(), [&](const RegOp& op) { return op.root == root; }))
            roots.push_back(root);
    }
    auto check = [&](LONG rc) {
        if (rc == win::ERROR_BADDB)
            throw LoadError(machine.DataPath("registry").string() +
                            ": the machine's registry is malformed");
        if (rc != win::ERROR_SUCCESS)
            throw LoadError(machine.DataPath("registry").string() + ": cannot be written");
    };
    // Every hive the file touches must load before any is written: a refused import changes
    // nothing.
    for (Root root : roots)
        check(Hive::Of(machine, root)->Read([](Key&) { return win::ERROR_SUCCESS; }));
    // Each root is written in its own Write call, LocalMachine before CurrentUser.
    for (Root root : roots) {
        LONG rc = Hive::Of(machine, root)->Write([&](Key& top, bool& changed) -> LONG {
            for (const auto& op : ops) {
                if (op.root != root) continue;
                // Any operation on this root marks the hive changed, even deleting a key that is
                // absent.
                changed = true;
                if (op.deleteKey) {
                    // Deleting a key whose parent or self is missing is silently skipped.
                    Key* parent = top.Descend(op.path, op.path.size() - 1);
                    if (parent) {
                        auto it = parent->subkeys.find(op.path.back());
                        if (it != parent->subkeys.end()) parent->subkeys.erase(it);
                    }
                    continue;
                }
                // Missing levels are made, then the changes apply in order; removing an absent
                // value is ignored.
                Key& k = top.Ensure(op.path);
                for (const auto& c : op.changes) {
                    if (c.remove) {
                        k.RemoveValue(c.name);
                    } else {
                        k.SetValue(c.value);
                    }
                }
            }
            return win::ERROR_SUCCESS;
        });
        check(rc);
    }
}

// Returns false for an unknown root or a missing key; in the latter case `text` still holds the
// header.
bool ExportText(const Machine& machine, std::string_view keyPath, std::string& text) {
    Root root;
    std::string path;
    if (!ParseKeyPath(keyPath, root, path)) return false;
    auto parts = win::SplitPath(path);
    text = "Windows Registry Editor Version 5.00\n\n";
    LONG rc = Hive::Of(machine, root)->Read([&](Key& top) -> LONG {
        Key* k = top.Descend(parts, parts.size());
        if (!k) return win::ERROR_FILE_NOT_FOUND;
        // An empty path exports the whole root, its own values included.
        if (parts.empty()) {
            WriteRootText(*k, root, text);
        } else {
            // The spelling stored, not the caller's.
            std::string full = RootName(root);
            // This walk follows the path Descend just resolved, so Child finds each step.
            Key* walk = &top;
            for (const auto& p : parts) {
                walk = walk->Child(p);
                full += "\\" + walk->name;
            }
            WriteRegText(*k, full, text);
        }
        return win::ERROR_SUCCESS;
    });
    return rc == win::ERROR_SUCCESS;
}

namespace {
// Makes the key path as needed and sets the value; a bad root or any failed write, ERROR_BADDB
// included, throws LoadError.
void SetRaw(const Machine& machine, std::string_view keyPath, std::string_view name, win::DWORD type,
            std::vector<win::BYTE> data) {
    Root root;
    std::string path;
    if (!ParseKeyPath(keyPath, root, path)) throw LoadError("unknown root key: " + std::string(keyPath));
    auto parts = win::SplitPath(path);
    LONG rc = Hive::Of(machine, root)->Write([&](Key& top, bool& changed) -> LONG {
        top.Ensure(parts).SetValue({std::string(name), type, std::move(data)});
        changed = true;
        return win::ERROR_SUCCESS;
    });
    if (rc != win::ERROR_SUCCESS) throw LoadError(machine.DataPath("registry").string() + ": cannot be written");
}
}  // namespace

void SetString(const Machine& machine, std::string_view keyPath, std::string_view name,
               std::string_view value) {
    // Stored as the bytes of `value` plus one zero byte, unconverted: "ab" becomes 3 bytes.
    std::vector<win::BYTE> data(value.begin(), value.end());
    data.push_back(0);
    SetRaw(machine, keyPath, name, win::REG_SZ, std::move(data));
}

void SetDword(const Machine& machine, std::string_view keyPath, std::string_view name, win::DWORD value) {
    std::vector<win::BYTE> data;
    // Little-endian: 0x12345678 is stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<win::BYTE>(value >> (8 * i)));
    SetRaw(machine, keyPath, name, win::REG_DWORD, std::move(data));
}

}  // namespace plat::registry
