/*
 * Loads each namespace of a machine's WMI repository from its MOF file, resolves class
 * inheritance, and indexes every class's instances by their key text. OpenNamespace keeps one
 * cache entry per machine folder and namespace, shared under gCacheMutex. An entry is reused while
 * the file stamps and the process-wide write generation are unchanged. SaveInstance and
 * RemoveClass take the repository's cross-process lock, then read and load the file afresh through
 * LocateForWrite. They edit the text only at the parsed block spans and write it back atomically,
 * which bumps the generation so every cached entry is checked again on its next open.
 */
#include "platform/wmi/repository.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <unordered_map>

#include "platform/base/atomic_file.h"
#include "platform/base/codepage.h"
#include "platform/base/file_lock.h"
#include "platform/base/file_stamp.h"
#include "platform/base/folder_entries.h"
#include "platform/base/winpath.h"
#include "platform/wmi/query.h"
#include "platform/wmi/wbem_errors.h"

namespace plat::wmi {

namespace {

// Every class-index key and path comparison goes through this ANSI upper-casing, so class and
// namespace lookups ignore letter case.
std::string Upper(std::string_view s) {
    return win::AnsiUpper(s);
}

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw LoadError(file.string() + ":0: cannot be read");
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

using Stamp = plat::FileStamp;

// The raw SMBIOS table in the form the firmware-table class hands it: Used20CallingMethod,
// major, minor, DMI revision, 32-bit length, then the structures.
InstancePtr SmbiosInstance(const ClassPtr& cls, const fs::path& file) {
    // Worked example: a file of 8 header bytes followed by 100 table bytes must carry 0x64,0,0,0
    // in bytes 4 to 7.
    std::string raw = ReadFile(file);
    // The header must be complete before bytes 4 to 7 are read below.
    if (raw.size() < 8) throw LoadError(file.string() + ":0: shorter than its 8-byte header");
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(raw[i]); };
    // The table length is stored in little-endian order across bytes 4 to 7.
    std::uint32_t length =
        static_cast<std::uint32_t>(byte(4)) | (static_cast<std::uint32_t>(byte(5)) << 8) |
        (static_cast<std::uint32_t>(byte(6)) << 16) | (static_cast<std::uint32_t>(byte(7)) << 24);
    // Any trailing or missing table bytes refuse the file rather than truncating or padding the
    // table.
    if (length != raw.size() - 8)
        throw LoadError(file.string() + ":0: header length " + std::to_string(length) + " but " +
                        std::to_string(raw.size() - 8) + " bytes of table");
    auto inst = std::make_shared<Instance>(cls);
    Value::Array data;
    data.reserve(length);
    // Each table byte becomes one unsigned element of SMBiosData.
    for (std::size_t i = 8; i < raw.size(); ++i) data.push_back(Value::UInt(byte(i)));
    inst->Set("InstanceName", Value::Text("root\\mssmbios\\0000_0"));
    inst->Set("Active", Value::Bool(true));
    inst->Set("Used20CallingMethod", Value::UInt(byte(0)));
    inst->Set("SmbiosMajorVersion", Value::UInt(byte(1)));
    inst->Set("SmbiosMinorVersion", Value::UInt(byte(2)));
    inst->Set("DmiRevision", Value::UInt(byte(3)));
    inst->Set("Size", Value::UInt(length));
    inst->Set("SMBiosData", Value::List(std::move(data)));
    return inst;
}

// Incremented by every write made through WriteAtomically in this process. A cache entry loaded
// under an older value is loaded again even when the stamps still match.
std::atomic<unsigned> gGeneration{0};

// Holds either a loaded namespace with stamps of its file and smbios.bin, or no data with dirStamp
// set, recording that no file was found in wmi/.
struct CacheEntry {
    fs::path file;
    Stamp fileStamp;
    Stamp smbiosStamp;
    Stamp dirStamp;  // for a namespace without a file: look again when wmi/ changes
    unsigned generation = 0;
    bool servesSmbios = false;  // only then does smbios.bin matter
    NamespacePtr data;
};
// Held by OpenNamespace for the whole lookup, stamp check and load, so two callers never load one
// key at once.
std::mutex gCacheMutex;
// Keyed by the machine folder, "|" and the upper-cased namespace name.
std::map<std::string, CacheEntry> gCache;

// Tries the exact file name first. It then falls back to a case-insensitive scan of the folder,
// where the first matching entry wins. An empty path means the namespace has no file.
fs::path ResolveFile(const fs::path& dir, std::string_view ns) {
    std::string name = NamespaceFileName(ns);
    fs::path exact = dir / name;
    if (::access(exact.c_str(), F_OK) == 0) return exact;
    for (const auto& entry : FolderEntries(dir)) {
        if (win::EqualsNoCase(entry, name)) return dir / entry;
    }
    return {};
}

const char kSmbiosFile[] = "smbios.bin";

// How deep classes may derive from one another; schemas in use stay within a dozen levels.
constexpr std::size_t kMaxClassDepth = 256;

// The system classes every namespace has: a provider's registration names these.
const char kSystemMof[] = R"(
class __Win32Provider { [key] string Name; string CLSID; string ClientLoadableCLSID; };
class __ProviderRegistration { [key] __Win32Provider ref Provider; };
class __InstanceProviderRegistration : __ProviderRegistration {
    boolean SupportsGet; boolean SupportsPut; boolean SupportsDelete; boolean SupportsEnumeration;
    string QuerySupportLevels[];
};
class __MethodProviderRegistration : __ProviderRegistration { };
)";

// The system MOF is parsed once, on first use. Names compare without regard to case.
bool IsSystemClass(std::string_view name) {
    static const MofFile kSystem = ParseMof(kSystemMof, "system classes");
    return std::any_of(kSystem.classes.begin(), kSystem.classes.end(),
                       [&](const MofClass& sys) { return win::EqualsNoCase(sys.cls.name, name); });
}

// Replaces spans of `text` (sorted, not overlapping) by the given texts.
std::string Splice(const std::string& text, std::vector<std::pair<SourceSpan, std::string>> edits) {
    // Spans are half-open byte offsets. Example: "abcdef" with [1,3) replaced by "X" gives "a" +
    // "X" + "def" = "aXdef". Edits may arrive in any order because they are sorted here.
    std::sort(edits.begin(), edits.end(),
              [](const auto& a, const auto& b) { return a.first.begin < b.first.begin; });
    std::string out;
    std::size_t pos = 0;
    for (const auto& [span, with] : edits) {
        out.append(text, pos, span.begin - pos);
        out += with;
        pos = span.end;
    }
    out.append(text, pos, std::string::npos);
    return out;
}

// The generation is bumped whether or not the write succeeded, so this process's cache entries are
// checked again on their next open either way.
bool WriteAtomically(const fs::path& file, const std::string& text) {
    bool written = WriteFileAtomically(file, text);
    ++gGeneration;
    return written;
}

// A namespace file read afresh for a write, under the repository's lock held while it lives.
struct Located {
    // Serialises writers of one machine's repository, across processes.
    explicit Located(const fs::path& dir) : lock(dir / ".lock") {}
    // Acquired in the constructor on wmi/.lock and released when the Located is destroyed.
    // LocateForWrite refuses to proceed when it is not held.
    plat::FileLock lock;
    std::string text;
    MofFile mof;
    NamespacePtr data;
};

}  // namespace

// Example: "//srv/root/cimv2/" becomes "\\srv\root\cimv2\", then "root\cimv2\", then "root\cimv2".
// A path of only "\\host" leaves an empty name.
std::string NamespaceName(std::string_view path) {
    std::string s(path);
    std::replace(s.begin(), s.end(), '/', '\\');
    std::string_view v = s;
    if (v.starts_with("\\\\")) {
        v.remove_prefix(2);
        auto slash = v.find('\\');
        v = slash == std::string_view::npos ? std::string_view{} : v.substr(slash + 1);
    }
    while (v.starts_with('\\')) v.remove_prefix(1);
    while (v.ends_with('\\')) v.remove_suffix(1);
    return std::string(v);
}

// Example: "ROOT/CIMV2" gives "ROOT_CIMV2.mof". The letter case is kept here, and ResolveFile
// matches case-insensitively.
std::string NamespaceFileName(std::string_view ns) {
    std::string s = NamespaceName(ns);
    std::replace(s.begin(), s.end(), '\\', '_');
    return s + ".mof";
}

ClassPtr NamespaceData::FindClass(std::string_view name) const {
    auto it = index_.find(Upper(name));
    return it == index_.end() ? nullptr : entries_[it->second].cls;
}

// Returns a static empty vector for an unknown class, so the returned reference stays valid.
const std::vector<InstancePtr>& NamespaceData::OwnInstances(std::string_view cls) const {
    static const std::vector<InstancePtr> kNone;
    auto it = index_.find(Upper(cls));
    return it == index_.end() ? kNone : entries_[it->second].instances;
}

InstancePtr NamespaceData::FindInstance(std::string_view cls, const Instance& probe) const {
    auto it = index_.find(Upper(cls));
    if (it == index_.end()) return nullptr;
    const ClassEntry& entry = entries_[it->second];
    // Returns the first index in candidates whose instance matches, or instances.size() meaning
    // none. Candidate lists are built in ascending index order, so this is the earliest in file
    // order.
    auto first = [&](const std::vector<std::size_t>& candidates) {
        for (std::size_t i : candidates)
            if (KeysMatch(*entry.instances[i], probe)) return i;
        return entry.instances.size();
    };
    // A derived class that keys on the same properties is indexed by them; one with keys of
    // its own (or a probe that is no text or number) is searched through.
    const auto& keys = probe.Class()->KeyIndices();
    std::optional<std::string> text;
    // The probe's key text can only be looked up in byKey when its class has the same key indices
    // as the entry's class and the same key names at each index.
    bool sameKeys = !keys.empty() && keys == entry.cls->KeyIndices();
    for (std::size_t k = 0; sameKeys && k < keys.size(); ++k) {
        auto at = static_cast<std::size_t>(keys[k]);
        sameKeys =
            win::EqualsNoCase(probe.Class()->properties[at].name, entry.cls->properties[at].name);
    }
    // KeyText still gives no result when a key is neither text nor an integer; that case falls to
    // the linear scan.
    if (sameKeys) text = KeyText(probe, keys);
    std::size_t found = entry.instances.size();
    if (text) {
        auto bucket = entry.byKey.find(*text);
        if (bucket != entry.byKey.end()) found = first(bucket->second);
        // An unkeyed instance may still match the probe. Taking the smaller index keeps the first
        // declared match.
        found = std::min(found, first(entry.unkeyed));
    } else {
        // The linear scan stops at the first match because the loop condition ends once found is
        // set.
        for (std::size_t i = 0; i < entry.instances.size() && found == entry.instances.size(); ++i)
            if (KeysMatch(*entry.instances[i], probe)) found = i;
    }
    return found < entry.instances.size() ? entry.instances[found] : nullptr;
}

std::vector<ClassPtr> NamespaceData::ClassAndSubclasses(std::string_view cls) const {
    std::vector<ClassPtr> out;
    auto it = index_.find(Upper(cls));
    if (it == index_.end()) return out;
    std::vector<std::size_t> todo{it->second};
    // Breadth-first keeps declaration order within each level; a derived class is always
    // declared after its base, so sorting by entry restores file order.
    std::vector<std::size_t> found;
    while (!todo.empty()) {
        std::size_t e = todo.back();
        todo.pop_back();
        found.push_back(e);
        // Entry indices grow in declaration order, and a base is declared before its subclasses.
        // Sorting the collected indices therefore puts the named class first.
        for (auto c : entries_[e].children) todo.push_back(c);
    }
    std::sort(found.begin(), found.end());
    for (auto e : found) out.push_back(entries_[e].cls);
    return out;
}

NamespacePtr NamespaceData::Load(const fs::path& file, std::string_view ns,
                                 const fs::path& smbiosFile) {
    std::string text = ReadFile(file);
    const std::string fileName = file.string();
    MofFile mof = ParseMof(text, fileName);
    // Builds errors as "file:line: what" for the line of the offending declaration.
    auto fail = [&](int line, const std::string& what) -> LoadError {
        return LoadError(fileName + ":" + std::to_string(line) + ": " + what);
    };
    if (mof.namespacePragma &&
        !win::EqualsNoCase(NamespaceName(*mof.namespacePragma), NamespaceName(ns)))
        throw fail(mof.namespaceLine, "#pragma namespace names " + *mof.namespacePragma +
                                          " in the file of " + std::string(ns));

    auto data = std::make_shared<NamespaceData>();
    data->name_ = NamespaceName(ns);
    data->file_ = file;
    static const MofFile kSystem = ParseMof(kSystemMof, "system classes");
    // System classes go in first, so file classes can derive from them and the registration
    // classes exist in every namespace.
    std::vector<MofClass> declared = kSystem.classes;
    for (auto& c : mof.classes) {
        if (IsSystemClass(c.cls.name))
            throw fail(c.span.line, "system class " + c.cls.name + " cannot be declared");
        declared.push_back(c);
    }
    // Each class holds copies of its ancestors' properties: bounded, so that loading stays
    // linear in the file's size however the classes derive.
    std::size_t budget = 65536, resolved = 0;
    // Example: 10 declared classes with 5 properties each give 65536 + 16×50 = 66336 inherited
    // property copies at most. Each derived class adds its base's full property count to resolved.
    for (const auto& decl : declared) budget += 16 * decl.cls.properties.size();
    for (auto& decl : declared) {
        auto cls = std::make_shared<CimClass>(decl.cls);
        // The properties are rebuilt with the inherited ones first, keeping the base's indices,
        // then the own ones.
        cls->properties.clear();  // the inherited ones, then the own ones, below
        std::string key = Upper(cls->name);
        // Class names are compared upper-cased, so names differing only in case count as a
        // duplicate.
        if (data->index_.count(key))
            throw fail(decl.span.line, "class " + cls->name + " declared twice");
        if (!cls->superclass.empty()) {
            // The base must already be in the index, so a class that names a superclass declared
            // later in the file is refused.
            auto sup = data->index_.find(Upper(cls->superclass));
            if (sup == data->index_.end())
                throw fail(decl.span.line, "superclass " + cls->superclass + " of " + cls->name +
                                               " is not declared before it");
            const auto& base = *data->entries_[sup->second].cls;
            // The base's ancestry plus the base itself is the new class's depth, which must stay
            // below 256.
            if (base.ancestry.size() + 1 >= kMaxClassDepth)
                throw fail(decl.span.line, "class " + cls->name + " derives from more than " +
                                               std::to_string(kMaxClassDepth) + " classes");
            resolved += base.properties.size();
            if (resolved > budget)
                throw fail(decl.span.line,
                           "class " + cls->name +
                               ": too many inherited properties (over 16 for each one declared)");
            // The superclass takes the base's own spelling rather than the spelling written in the
            // derived declaration.
            cls->superclass = base.name;
            cls->ancestry = base.ancestry;
            cls->ancestry.push_back(base.name);
            cls->properties = base.properties;
            cls->properties.reserve(base.properties.size() + decl.cls.properties.size());
            std::vector<Method> methods = base.methods;
            for (auto& own : decl.cls.methods) {
                // An own method with an inherited name, compared without case, replaces it in its
                // inherited position; other own methods are appended.
                auto same = std::find_if(methods.begin(), methods.end(), [&](const Method& m) {
                    return win::EqualsNoCase(m.name, own.name);
                });
                if (same != methods.end()) {
                    *same = own;
                } else {
                    methods.push_back(own);
                }
            }
            cls->methods = std::move(methods);
            // The index recorded as a child is the one this class's entry receives a few lines
            // below.
            data->entries_[sup->second].children.push_back(data->entries_.size());
        }
        // Own properties replace inherited ones of the same name; each name is declared once.
        std::unordered_map<std::string, std::size_t> byName;
        const std::size_t inherited = cls->properties.size();
        for (std::size_t i = 0; i < inherited; ++i)
            byName.emplace(Upper(cls->properties[i].name), i);
        std::vector<bool> redeclared(inherited, false);
        for (const auto& own : decl.cls.properties) {
            // An own property may replace an inherited one only once, and one name may not appear
            // twice among the own properties. Either repeat throws.
            auto [it, fresh] = byName.emplace(Upper(own.name), cls->properties.size());
            if (fresh) {
                cls->properties.push_back(own);
            } else if (it->second < inherited && !redeclared[it->second]) {
                redeclared[it->second] = true;
                Property& slot = cls->properties[it->second];
                // The key flag survives an override. For example, a base [key] Name redeclared
                // without [key] is still a key.
                bool isKey = slot.key || own.key;
                slot = own;
                slot.key = isKey;
            } else {
                throw fail(decl.span.line, "property " + own.name + " declared twice");
            }
        }
        data->index_[key] = data->entries_.size();
        data->entries_.push_back({cls, {}, {}, {}, {}});
        data->classes_.push_back(cls);
    }

    // Aliases first, so that a reference may name an instance declared further down.
    for (const auto& decl : mof.instances) {
        auto it = data->index_.find(Upper(decl.className));
        if (it == data->index_.end())
            throw fail(decl.span.line, "instance of undeclared class " + decl.className);
        // Every instance's class is checked in this first pass, including unaliased ones, so the
        // second pass's index lookup always finds the class.
        if (decl.alias.empty()) continue;
        Instance probe(data->entries_[it->second].cls);
        // The alias's path is built only from literal values. Values that name another alias are
        // left out of it.
        for (const auto& a : decl.values)
            if (a.aliasRef.empty()) probe.Set(a.property, a.value);
        if (!data->aliases_.emplace(decl.alias, probe.RelativePath()).second)
            throw fail(decl.span.line, "alias $" + decl.alias + " declared twice");
    }
    // Each class's key paths seen so far: a second instance with the same key is refused.
    std::map<const void*, std::set<std::string>> seenPaths;
    for (const auto& decl : mof.instances) {
        // The class lookup cannot fail here because the first pass already refused undeclared
        // classes.
        auto& entry = data->entries_[data->index_[Upper(decl.className)]];
        auto inst = std::make_shared<Instance>(entry.cls);
        for (const auto& a : decl.values) {
            const Property* p = entry.cls->FindProperty(a.property);
            if (!p) throw fail(a.line, entry.cls->name + " has no property " + a.property);
            Value v = a.value;
            if (!a.aliasRef.empty()) {
                auto al = data->aliases_.find(a.aliasRef);
                if (al == data->aliases_.end()) throw fail(a.line, "unknown alias $" + a.aliasRef);
                // An alias reference becomes the text of the target's relative path.
                v = Value::Text(al->second);
            }
            // Set returning false means the value does not convert to the property's type.
            if (!inst->Set(a.property, v))
                throw fail(a.line, "value of " + p->name + " does not fit its type " +
                                       std::string(CimTypeName(p->type)) + (p->array ? "[]" : ""));
        }
        // Every key property must be given a value.
        for (int k : entry.cls->KeyIndices())
            if (inst->At(k).IsNull())
                throw fail(decl.span.line,
                           "instance of " + entry.cls->name + " without its key " +
                               entry.cls->properties[static_cast<std::size_t>(k)].name);
        // Duplicates are compared on the upper-cased relative path. A class without keys accepts
        // repeated instances.
        if (!entry.cls->KeyIndices().empty() &&
            !seenPaths[&entry].insert(Upper(inst->RelativePath())).second)
            throw fail(decl.span.line, "a second instance " + inst->RelativePath());
        entry.instances.push_back(std::move(inst));
    }

    // The SMBIOS instance is made only when the class is declared, the file gives it no instance,
    // and smbios.bin exists.
    auto smbios = data->index_.find("MSSMBIOS_RAWSMBIOSTABLES");
    if (smbios != data->index_.end() && data->entries_[smbios->second].instances.empty() &&
        ::access(smbiosFile.c_str(), F_OK) == 0) {
        data->entries_[smbios->second].instances.push_back(
            SmbiosInstance(data->entries_[smbios->second].cls, smbiosFile));
    }
    // The key index is built after every instance, including the SMBIOS one, is in place. Indices
    // are pushed in ascending order, so each bucket keeps file order.
    for (auto& entry : data->entries_) {
        for (std::size_t i = 0; i < entry.instances.size(); ++i) {
            if (auto keyText = KeyText(*entry.instances[i], entry.cls->KeyIndices()))
                entry.byKey[*keyText].push_back(i);
            else
                entry.unkeyed.push_back(i);
        }
    }
    return data;
}

NamespacePtr OpenNamespace(const Machine& machine, std::string_view ns) {
    fs::path dir = machine.DataPath("wmi");
    std::string key = machine.Folder().string() + "|" + Upper(NamespaceName(ns));
    fs::path smbiosFile = dir / kSmbiosFile;
    // The generation is read before the lock is taken. A write that completes after this read
    // makes the next open load again.
    unsigned generation = gGeneration.load();

    std::lock_guard lock(gCacheMutex);
    auto& entry = gCache[key];
    // A cached result counts only when it was made under the same generation and is either loaded
    // data or a recorded absence.
    if (entry.generation == generation && (entry.data || entry.dirStamp.exists)) {
        if (entry.data) {
            // Loaded data is reused while the file is unchanged. smbios.bin is also checked when
            // the namespace declares the SMBIOS class.
            if (Stamp::Of(entry.file) == entry.fileStamp &&
                (!entry.servesSmbios || Stamp::Of(smbiosFile) == entry.smbiosStamp))
                return entry.data;
        } else if (Stamp::Of(dir) == entry.dirStamp) {
            return nullptr;
        }
    }
    entry = {};
    entry.generation = generation;
    entry.file = ResolveFile(dir, ns);
    if (entry.file.empty()) {
        entry.dirStamp = Stamp::Of(dir);
        if (!entry.dirStamp.exists) entry.dirStamp.exists = true;  // no wmi/ at all: stays absent
        return nullptr;
    }
    entry.fileStamp = Stamp::Of(entry.file);
    // Both stamps are taken before loading, so a change made during the load is noticed on the
    // next open.
    entry.smbiosStamp = Stamp::Of(smbiosFile);
    try {
        entry.data = NamespaceData::Load(entry.file, ns, smbiosFile);
        entry.servesSmbios = entry.data->FindClass("MSSmbios_RawSMBiosTables") != nullptr;
    } catch (...) {
        // Clearing the entry leaves generation 0 with no data, so the next open retries the load.
        // The LoadError is rethrown to the caller.
        entry = {};
        throw;
    }
    return entry.data;
}

namespace {

// S_OK with the file read into `out`, or the failure the write reports.
win::HRESULT LocateForWrite(const Machine& machine, std::string_view ns, Located& out) {
    // A writer that could not take the repository lock gets access denied, and the file is not
    // read.
    if (!out.lock.Held()) return win::WBEM_E_ACCESS_DENIED;
    fs::path dir = machine.DataPath("wmi");
    fs::path file = ResolveFile(dir, ns);
    if (file.empty()) return win::WBEM_E_INVALID_NAMESPACE;
    try {
        // The raw text and the parsed MOF supply the block spans for edits. Load reads the file
        // again to resolve classes and instances, and any LoadError becomes WBEM_E_FAILED.
        out.text = ReadFile(file);
        out.mof = ParseMof(out.text, file.string());
        out.data = NamespaceData::Load(file, ns, dir / kSmbiosFile);
    } catch (const LoadError&) {
        return win::WBEM_E_FAILED;
    }
    return win::S_OK;
}

}  // namespace

win::HRESULT SaveInstance(const Machine& machine, std::string_view ns, const Instance& instance) {
    Located at(machine.DataPath("wmi"));
    if (win::HRESULT hr = LocateForWrite(machine, ns, at); win::FAILED(hr)) return hr;
    // The class is looked up by name in the freshly loaded namespace, since the caller's instance
    // may carry a class object from an older load.
    ClassPtr cls = at.data->FindClass(instance.Class()->name);
    if (!cls) return win::WBEM_E_INVALID_CLASS;
    Instance fresh(cls);
    const auto& props = instance.Class()->properties;
    for (std::size_t i = 0; i < props.size(); ++i) {
        // Values are copied by property name. Properties the current class lacks are dropped, but
        // one it has that does not convert refuses the save.
        if (!fresh.Set(props[i].name, instance.Values()[i]) && cls->FindProperty(props[i].name))
            return win::WBEM_E_TYPE_MISMATCH;
    }
    for (int k : cls->KeyIndices())
        if (fresh.At(k).IsNull()) return win::WBEM_E_INVALID_OBJECT;
    // Upper-casing makes the comparison with existing instances case-insensitive, as in Load's
    // duplicate check.
    std::string path = Upper(fresh.RelativePath());
    std::string text;
    // Instances of the class in file order pair with the class's blocks in file order.
    std::size_t ordinal = 0;
    bool replaced = false;
    for (const auto& decl : at.mof.instances) {
        if (!win::EqualsNoCase(decl.className, cls->name)) continue;
        const auto& own = at.data->OwnInstances(cls->name);
        if (ordinal < own.size() && Upper(own[ordinal]->RelativePath()) == path) {
            // The block keeps its alias: other instances may name it.
            text = Splice(at.text, {{decl.span, WriteMofInstance(fresh, decl.alias)}});
            replaced = true;
            break;
        }
        ++ordinal;
    }
    // A new instance is appended after a blank line, and a missing final newline is added first.
    if (!replaced) {
        text = at.text;
        if (!text.empty() && text.back() != '\n') text += '\n';
        text += "\n" + WriteMofInstance(fresh);
    }
    // The file is the one Load recorded, which may differ in letter case from the namespace's
    // canonical file name.
    return WriteAtomically(at.data->File(), text) ? win::WBEM_S_NO_ERROR : win::WBEM_E_FAILED;
}

win::HRESULT RemoveClass(const Machine& machine, std::string_view ns, std::string_view clsName) {
    Located at(machine.DataPath("wmi"));
    if (win::HRESULT hr = LocateForWrite(machine, ns, at); win::FAILED(hr)) return hr;
    // An unknown class gives an empty list; otherwise the named class comes first.
    auto doomed = at.data->ClassAndSubclasses(clsName);
    if (doomed.empty()) return win::WBEM_E_NOT_FOUND;
    // Every namespace has the system classes; the file does not declare them.
    if (IsSystemClass(doomed.front()->name)) return win::WBEM_E_INVALID_OPERATION;
    auto isDoomed = [&](std::string_view name) {
        return std::any_of(doomed.begin(), doomed.end(),
                           [&](const ClassPtr& c) { return win::EqualsNoCase(c->name, name); });
    };
    // An alias that a remaining instance names must stay, or the namespace would not load.
    std::set<std::string> goneAliases;
    // Collects the aliases of instances about to be removed. Any surviving instance that names one
    // refuses the whole removal.
    for (const auto& i : at.mof.instances)
        if (isDoomed(i.className) && !i.alias.empty()) goneAliases.insert(i.alias);
    for (const auto& i : at.mof.instances) {
        if (isDoomed(i.className)) continue;
        for (const auto& a : i.values)
            if (goneAliases.count(a.aliasRef)) return win::WBEM_E_INVALID_OPERATION;
    }
    // Each block of a doomed class or instance is replaced by empty text, and Splice sorts the
    // spans before applying them.
    std::vector<std::pair<SourceSpan, std::string>> edits;
    for (const auto& c : at.mof.classes)
        if (isDoomed(c.cls.name)) edits.push_back({c.span, {}});
    for (const auto& i : at.mof.instances)
        if (isDoomed(i.className)) edits.push_back({i.span, {}});
    return WriteAtomically(at.data->File(), Splice(at.text, std::move(edits)))
               ? win::WBEM_S_NO_ERROR
               : win::WBEM_E_FAILED;
}

}  // namespace plat::wmi
