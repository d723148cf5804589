/*
 * Implements Session, the WMI operations behind the scripting objects, over a machine's namespace
 * data; faults from machine.ini decide which classes are missing, denied or made to fail. Connect
 * picks this machine or a remote one and checks the namespace. Each later call opens the namespace
 * again and takes one Faults snapshot from FaultsOf, which it passes to its inner GetObject and
 * Enumerate steps. Classes with a registered provider are served through ProviderEnumerate and
 * ProviderGetObject, others from the namespace's stored instances. Method calls and successful
 * writes are recorded on the machine.
 */
#include "platform/wmi/service.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>

#include "platform/base/codepage.h"
#include "platform/base/winpath.h"
#include "platform/wmi/provider.h"
#include "platform/wmi/query.h"
#include "platform/wmi/wbem_errors.h"

namespace plat::wmi {

using namespace win;

// The machine's WMI faults ([wmi], [wmi.missing], [wmi.deny], [wmi.fail] of machine.ini),
// parsed again only when machine.ini changed: every request consults them.
struct Faults {
    bool accessDenied = false;
    // In missing only the key matters; the values in deny and fail are read by Denied,
    // BlanketRefused, FailAfter and MethodFault.
    std::map<std::string, std::string> missing, deny, fail;  // upper-case keys
};

namespace {

// One entry per machine folder, guarded by the mutex because requests on different threads share
// it.
struct FaultCache {
    std::mutex mutex;
    struct Entry {
        FileStamp stamp;  // of machine.ini when the faults were read
        std::shared_ptr<const Faults> faults;
    };
    std::map<std::string, Entry> entries;
};

// Each WMI request looks at machine.ini once (its steps take what it found), so that a fault
// set from outside shows at the next.
std::shared_ptr<const Faults> FaultsOf(const Machine& m) {
    // LookAgain runs before the lock. A cached set is reused only while the stamp it was read
    // under still matches; otherwise the sections are read again and the entry is replaced.
    // Callers keep their own shared_ptr, so a reparse never changes the faults under a running
    // request.
    static auto* cache = new FaultCache;
    const FileStamp stamp = m.LookAgain();
    std::lock_guard lock(cache->mutex);
    auto& e = cache->entries[m.Folder().string()];
    if (e.faults && e.stamp == stamp) return e.faults;
    auto f = std::make_shared<Faults>();
    auto access = m.Setting("wmi", "access");
    // access = deny in [wmi], in any case, refuses every connection to the machine (see Connect).
    f->accessDenied = access && EqualsNoCase(*access, "deny");
    for (const auto& [k, v] : m.Section("wmi.missing")) f->missing[AnsiUpper(k)] = v;
    for (const auto& [k, v] : m.Section("wmi.deny")) f->deny[AnsiUpper(k)] = v;
    for (const auto& [k, v] : m.Section("wmi.fail")) f->fail[AnsiUpper(k)] = v;
    e.faults = f;
    e.stamp = stamp;
    return f;
}

const std::string* Find(const std::map<std::string, std::string>& section, std::string_view key) {
    auto it = section.find(AnsiUpper(key));
    return it == section.end() ? nullptr : &it->second;
}

bool Missing(const Faults& f, std::string_view cls) {
    return Find(f.missing, cls) != nullptr;
}

// [wmi.deny] Class = read | write | all
bool Denied(const Faults& f, std::string_view cls, bool write) {
    // For example, "Win32_Share = write" denies PutInstance and DeleteClass but not reads, and
    // "all" denies both; any other value denies nothing.
    const std::string* v = Find(f.deny, cls);
    if (!v) return false;
    if (EqualsNoCase(*v, "all")) return true;
    return EqualsNoCase(*v, write ? "write" : "read");
}

// [wmi.fail] Class = blanket
bool BlanketRefused(const Faults& f, std::string_view cls) {
    const std::string* v = Find(f.fail, cls);
    return v && EqualsNoCase(*v, "blanket");
}

// [wmi.fail] Class = after N
std::optional<std::size_t> FailAfter(const Faults& f, std::string_view cls) {
    const std::string* v = Find(f.fail, cls);
    // blanket is its own fault, not a count. "after 3" loses its prefix and space and gives 3; a
    // bare "3" works too, and text that is not a number gives 0.
    if (!v || v->empty() || BlanketRefused(f, cls)) return std::nullopt;
    std::string_view t = *v;
    if (t.size() > 5 && EqualsNoCase(t.substr(0, 5), "after")) t.remove_prefix(5);
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    return static_cast<std::size_t>(std::strtoul(std::string(t).c_str(), nullptr, 10));
}

// [wmi.fail] Class.Method = yes | 0x8004xxxx
HRESULT MethodFault(const Faults& f, std::string_view cls, std::string_view method) {
    // The key is Class.Method. A value starting 0x is parsed as a hex HRESULT, so 0x80041003 fails
    // the call with that code; any other non-empty value gives WBEM_E_FAILED.
    const std::string* v = Find(f.fail, std::string(cls) + "." + std::string(method));
    if (!v || v->empty()) return S_OK;
    if (v->size() > 2 && (*v)[0] == '0' && ((*v)[1] == 'x' || (*v)[1] == 'X'))
        return static_cast<HRESULT>(std::strtoul(v->c_str(), nullptr, 16));
    return WBEM_E_FAILED;
}

bool IsLocalName(std::string_view server, const Machine& self) {
    while (server.starts_with('\\')) server.remove_prefix(1);
    return server.empty() || server == "." || EqualsNoCase(server, "localhost") ||
           EqualsNoCase(server, self.Name());
}

}  // namespace

// A class is provider-backed only when it is flagged dynamic and its provider qualifier names a
// __Win32Provider registration, matched without case. The CLSID of the first match is returned; an
// empty string means stored instances serve the class.
std::string ProviderClsid(const NamespaceData& data, const CimClass& cls) {
    if (!HasFlag(cls.qualifiers, "dynamic")) return {};
    const Qualifier* q = FindQualifier(cls.qualifiers, "provider");
    if (!q || !q->value.AsText()) return {};
    for (const auto& reg : data.OwnInstances("__Win32Provider")) {
        const Value* name = reg->Find("Name");
        if (name && name->AsText() && EqualsNoCase(*name->AsText(), *q->value.AsText())) {
            const Value* clsid = reg->Find("CLSID");
            if (clsid && clsid->AsText()) return *clsid->AsText();
        }
    }
    return {};
}

HRESULT Session::Connect(std::string_view server, std::string_view ns,
                         std::shared_ptr<Session>& out) {
    out.reset();
    MachinePtr self = ThisMachine();
    if (!self) return WBEM_E_FAILED;
    auto s = std::make_shared<Session>();
    // A remote name no machine answers to, or an unreachable machine, fails as RPC server
    // unavailable.
    s->remote_ = !IsLocalName(server, *self);
    s->machine_ = s->remote_ ? FindMachine(server) : self;
    if (!s->machine_ || (s->remote_ && s->machine_->Unreachable()))
        return HRESULT_RPC_S_SERVER_UNAVAILABLE;
    // An access fault reads as the COM refusal for a remote machine and as WMI's own code for this
    // one.
    if (FaultsOf(*s->machine_)->accessDenied)
        return s->remote_ ? E_ACCESSDENIED : WBEM_E_ACCESS_DENIED;
    s->ns_ = NamespaceName(ns);
    NamespacePtr data;
    // The namespace is opened here only to check that it exists; the result is dropped, and each
    // call opens it again.
    if (HRESULT hr = s->Open(data); FAILED(hr)) return hr;
    out = std::move(s);
    return S_OK;
}

HRESULT Session::Open(NamespacePtr& out) const {
    try {
        out = OpenNamespace(*machine_, ns_);
    } catch (const LoadError& e) {
        ReportOnce(e);  // named once, as a machine is
        return WBEM_E_FAILED;
    }
    // A load error is reported and gives WBEM_E_FAILED; a namespace that is simply absent gives
    // WBEM_E_INVALID_NAMESPACE.
    return out ? S_OK : WBEM_E_INVALID_NAMESPACE;
}

HRESULT Session::GetClass(std::string_view name, ClassPtr& out) const {
    auto faults = FaultsOf(*machine_);
    out.reset();
    NamespacePtr data;
    if (HRESULT hr = Open(data); FAILED(hr)) return hr;
    // The namespace is checked first, so a bad namespace takes precedence over a missing class.
    if (Missing(*faults, name)) return WBEM_E_NOT_FOUND;
    out = data->FindClass(name);
    return out ? S_OK : WBEM_E_NOT_FOUND;
}

HRESULT Session::EnumerateClass(const Faults& faults, const NamespacePtr& data,
                                const ClassPtr& root, EnumResult& out) const {
    for (const auto& cls : data->ClassAndSubclasses(root->name)) {
        // A missing subclass is left out silently while its siblings are still walked.
        if (Missing(faults, cls->name)) continue;
        std::string clsid = ProviderClsid(*data, *cls);
        if (!clsid.empty()) {
            HRESULT hr = ProviderEnumerate(*this, cls, clsid, out);
            // A provider failure stops the walk but the call succeeds: the items gathered so far
            // stay, and the failure goes in out.end, which the set reports after handing them out.
            if (FAILED(hr)) {
                out.end = hr;
                return S_OK;
            }
            continue;
        }
        const auto& own = data->OwnInstances(cls->name);
        out.items.insert(out.items.end(), own.begin(), own.end());
    }
    return S_OK;
}

HRESULT Session::Enumerate(std::string_view clsName, EnumResult& out) const {
    return Enumerate(*FaultsOf(*machine_), clsName, out);
}

HRESULT Session::Enumerate(const Faults& faults, std::string_view clsName, EnumResult& out) const {
    out = {};
    NamespacePtr data;
    if (HRESULT hr = Open(data); FAILED(hr)) return hr;
    ClassPtr cls = data->FindClass(clsName);
    // Unlike GetObject, an unknown or missing class here is WBEM_E_INVALID_CLASS; read denial is
    // checked on the class's own name.
    if (!cls || Missing(faults, clsName)) return WBEM_E_INVALID_CLASS;
    if (Denied(faults, cls->name, false)) return WBEM_E_ACCESS_DENIED;
    if (HRESULT hr = EnumerateClass(faults, data, cls, out); FAILED(hr)) return hr;
    // With "after 2" and five items, the result keeps two and ends in WBEM_E_FAILED, so For Each
    // gives two items and then raises. With only one item it keeps that one and still fails at the
    // end.
    if (auto k = FailAfter(faults, cls->name)) {
        if (out.items.size() > *k) out.items.resize(*k);
        out.end = WBEM_E_FAILED;
    }
    // The blanket fault is only recorded on the result; it does not stop the enumeration here.
    out.blanketRefused = BlanketRefused(faults, cls->name);
    return S_OK;
}

HRESULT Session::ExecQuery(std::string_view wql, EnumResult& out) const {
    out = {};
    auto q = ParseQuery(wql);
    if (!q) return WBEM_E_INVALID_QUERY;
    // A select enumerates its class; any other query the parser accepts is treated as an
    // associators query.
    if (q->kind == Query::Kind::Select) return Enumerate(*FaultsOf(*machine_), q->className, out);
    NamespacePtr data;
    if (HRESULT hr = Open(data); FAILED(hr)) return hr;
    return Associators(data, q->sourcePath, q->resultClass, out);
}

HRESULT Session::Associators(const NamespacePtr& data, std::string_view source,
                             std::string_view resultClass, EnumResult& out) const {
    auto faults = FaultsOf(*machine_);
    InstancePtr origin;
    ClassPtr originClass;
    // The origin goes through GetObject with this request's faults, so a missing or denied origin
    // fails the query; a class path has no instance and is an invalid path here.
    if (HRESULT hr = GetObject(*faults, source, origin, originClass); FAILED(hr)) return hr;
    if (!origin) return WBEM_E_INVALID_OBJECT_PATH;
    if (!resultClass.empty() && !data->FindClass(resultClass)) return WBEM_E_INVALID_CLASS;
    std::string originPath = AnsiUpper(origin->RelativePath());
    std::set<std::string> seen;
    // Every association class is scanned, not only those that refer to the origin's class.
    for (const auto& assoc : data->Classes()) {
        if (!assoc->IsAssociation() || Missing(*faults, assoc->name)) continue;
        for (const auto& link : data->OwnInstances(assoc->name)) {
            const auto& props = assoc->properties;
            // Which end is the origin: a reference whose canonical path is the origin's.
            auto canonical = [&](const Value& v) -> std::string {
                if (!v.AsText()) return {};
                auto p = ParseObjectPath(*v.AsText());
                if (!p) return {};
                ClassPtr c = data->FindClass(p->className);
                if (!c) return {};
                auto path = CanonicalPath(*p, c);
                return path ? AnsiUpper(*path) : std::string();
            };
            // The first reference property whose canonical path, in upper case, equals the
            // origin's marks the origin end; links that do not mention the origin are skipped.
            int originEnd = -1;
            for (std::size_t i = 0; i < props.size() && originEnd < 0; ++i)
                if (props[i].type == CimType::Reference &&
                    canonical(link->At(static_cast<int>(i))) == originPath)
                    originEnd = static_cast<int>(i);
            if (originEnd < 0) continue;
            // Every other reference is a far end. One that does not resolve, is faulted away, or
            // is not of resultClass (subclasses count) is skipped without failing the query.
            for (std::size_t i = 0; i < props.size(); ++i) {
                if (static_cast<int>(i) == originEnd || props[i].type != CimType::Reference)
                    continue;
                const Value& v = link->At(static_cast<int>(i));
                if (!v.AsText()) continue;
                InstancePtr far;
                ClassPtr farClass;
                if (FAILED(GetObject(*faults, *v.AsText(), far, farClass)) || !far) continue;
                if (!resultClass.empty() && !far->Class()->IsA(resultClass)) continue;
                // An object reached through several links is listed once, in the order it was
                // first found.
                if (seen.insert(AnsiUpper(far->RelativePath())).second) out.items.push_back(far);
            }
        }
    }
    return S_OK;
}

HRESULT Session::GetObject(std::string_view pathText, InstancePtr& instance, ClassPtr& cls) const {
    return GetObject(*FaultsOf(*machine_), pathText, instance, cls);
}

HRESULT Session::GetObject(const Faults& faults, std::string_view pathText, InstancePtr& instance,
                           ClassPtr& cls) const {
    // Both outputs are cleared, so a failure never leaves an earlier result in them.
    instance.reset();
    cls.reset();
    auto path = ParseObjectPath(pathText);
    if (!path) return WBEM_E_INVALID_OBJECT_PATH;
    NamespacePtr data;
    if (HRESULT hr = Open(data); FAILED(hr)) return hr;
    ClassPtr found = data->FindClass(path->className);
    if (!found || Missing(faults, path->className)) return WBEM_E_NOT_FOUND;
    // A class path returns the class with a null instance and is not subject to read denial.
    if (path->IsClass()) {
        cls = found;
        return S_OK;
    }
    if (Denied(faults, found->name, false)) return WBEM_E_ACCESS_DENIED;
    // KeyProbe builds the keyed instance to look for; a path whose keys do not fit the class fails
    // here.
    auto probe = KeyProbe(*path, found);
    if (!probe) return WBEM_E_INVALID_OBJECT_PATH;
    // The class and its subclasses are tried in turn, so a path naming a base class can find an
    // instance held under a subclass.
    for (const auto& c : data->ClassAndSubclasses(found->name)) {
        if (Missing(faults, c->name)) continue;
        std::string clsid = ProviderClsid(*data, *c);
        if (!clsid.empty()) {
            // The provider sees the path in its class's canonical form.
            auto cpath = ParseObjectPath(probe->RelativePath());
            auto canon = cpath ? CanonicalPath(*cpath, c) : std::nullopt;
            if (!canon) continue;
            InstancePtr got;
            HRESULT hr = ProviderGetObject(*this, c, clsid, *canon, got);
            if (SUCCEEDED(hr) && got) {
                instance = got;
                cls = got->Class();
                return S_OK;
            }
            // The named class's own provider has the last word: its failure, or its not finding
            // the object, ends the search, while a subclass provider's miss moves on.
            if (c == found) return FAILED(hr) ? hr : WBEM_E_NOT_FOUND;
            continue;
        }
        if (InstancePtr inst = data->FindInstance(c->name, *probe)) {
            instance = inst;
            cls = inst->Class();
            return S_OK;
        }
    }
    return WBEM_E_NOT_FOUND;
}

HRESULT Session::ExecMethod(std::string_view pathText, std::string_view methodName,
                            const Instance* /*in*/, InstancePtr& out) const {
    auto faults = FaultsOf(*machine_);
    out.reset();
    auto path = ParseObjectPath(pathText);
    if (!path) return WBEM_E_INVALID_OBJECT_PATH;
    InstancePtr target;
    ClassPtr cls;
    // The target resolves through GetObject, so faults on its class apply; a class path leaves
    // target null.
    if (HRESULT hr = GetObject(*faults, pathText, target, cls); FAILED(hr)) return hr;
    const Method* method = cls->FindMethod(methodName);
    if (!method) return WBEM_E_INVALID_METHOD;
    // Without an instance, only a method marked Static can run.
    if (!target && !HasFlag(method->qualifiers, "Static")) return WBEM_E_INVALID_METHOD;
    // The call is recorded before the fault check, so an injected failure still shows as an
    // attempted call.
    machine_->Record("wmi.method", cls->name + "." + method->name);
    if (HRESULT fault = MethodFault(*faults, cls->name, method->name); FAILED(fault)) return fault;
    // The machine folder declares what the method answers: [Answer(n)] on its declaration.
    const Qualifier* answer = FindQualifier(method->qualifiers, "Answer");
    if (!answer) return WBEM_E_NOT_SUPPORTED;
    // The out-parameters object is built on a synthetic __PARAMETERS class: ReturnValue unless the
    // method is void, then each out parameter in declaration order. Only ReturnValue gets a value,
    // the Answer qualifier's; the out parameters stay unset.
    auto params = std::make_shared<CimClass>();
    params->name = "__PARAMETERS";
    if (!method->returnsVoid) {
        Property rv;
        rv.name = "ReturnValue";
        rv.type = method->returnType;
        params->properties.push_back(rv);
    }
    for (const auto& p : method->parameters) {
        if (!p.out) continue;
        Property op;
        op.name = p.name;
        op.type = p.type;
        op.array = p.array;
        params->properties.push_back(op);
    }
    out = std::make_shared<Instance>(params);
    // If the Answer value does not fit the return type, out is still set but the call fails with
    // WBEM_E_TYPE_MISMATCH.
    if (!method->returnsVoid && !out->Set("ReturnValue", answer->value))
        return WBEM_E_TYPE_MISMATCH;
    return S_OK;
}

HRESULT Session::PutInstance(const Instance& instance) const {
    auto faults = FaultsOf(*machine_);
    NamespacePtr data;
    if (HRESULT hr = Open(data); FAILED(hr)) return hr;
    // The class is looked up again by name in the freshly opened namespace, rather than taken from
    // the instance's own class object.
    ClassPtr cls = data->FindClass(instance.Class()->name);
    if (!cls || Missing(*faults, cls->name)) return WBEM_E_INVALID_CLASS;
    if (Denied(*faults, cls->name, true)) return WBEM_E_ACCESS_DENIED;
    // Instances of provider-backed classes are not saved here; the call answers
    // WBEM_E_PROVIDER_NOT_CAPABLE.
    if (!ProviderClsid(*data, *cls).empty()) return WBEM_E_PROVIDER_NOT_CAPABLE;
    HRESULT hr = SaveInstance(*machine_, ns_, instance);
    // Only a successful save is recorded, under the instance's relative path.
    if (SUCCEEDED(hr)) machine_->Record("wmi.put", instance.RelativePath());
    return hr;
}

HRESULT Session::DeleteClass(std::string_view clsName) const {
    auto faults = FaultsOf(*machine_);
    NamespacePtr data;
    if (HRESULT hr = Open(data); FAILED(hr)) return hr;
    ClassPtr cls = data->FindClass(clsName);
    if (!cls || Missing(*faults, clsName)) return WBEM_E_NOT_FOUND;
    if (Denied(*faults, cls->name, true)) return WBEM_E_ACCESS_DENIED;
    // Only a successful removal is recorded, under the class's own name.
    HRESULT hr = RemoveClass(*machine_, ns_, cls->name);
    if (SUCCEEDED(hr)) machine_->Record("wmi.deleteclass", cls->name);
    return hr;
}

}  // namespace plat::wmi
