/*
 * Gives WMI's scripting objects (SWbemServices, SWbemObjectSet, SWbemObject) as IDispatch objects
 * over a Session, plus the GetObject and For Each helpers that drive them. BindMoniker parses a
 * moniker, connects a Session and hands back either a ScriptServices or an Object. ExecQuery on
 * the services builds an ObjectSet holding the whole EnumResult. Each _NewEnum of that set makes a
 * SetEnum, which wraps each instance in a new Object. All of them share the one Session through
 * SessionPtr, and a failure from Invoke goes through Fail so that its EXCEPINFO carries WMI's
 * text.
 */
#include "platform/wmi/scripting.h"

#include <algorithm>

#include "platform/base/codepage.h"
#include "platform/base/winpath.h"
#include "platform/wmi/mof.h"
#include "platform/wmi/objects.h"

namespace plat::wmi {

using namespace win;

namespace {

// Pairs a code with the text Fail puts in bstrDescription; the table is searched linearly, and a
// code not in it leaves the description empty.
struct Text {
    HRESULT hr;
    const char* text;
};
constexpr Text kTexts[] = {
    {WBEM_E_FAILED, "Generic failure "},
    {WBEM_E_NOT_FOUND, "Not found "},
    {WBEM_E_ACCESS_DENIED, "Access denied "},
    {WBEM_E_TYPE_MISMATCH, "Type mismatch "},
    {WBEM_E_INVALID_PARAMETER, "Invalid parameter "},
    {WBEM_E_NOT_SUPPORTED, "Not supported "},
    {WBEM_E_INVALID_NAMESPACE, "Invalid namespace "},
    {WBEM_E_INVALID_CLASS, "Invalid class "},
    {WBEM_E_PROVIDER_LOAD_FAILURE, "Provider load failure "},
    {WBEM_E_INVALID_QUERY, "Invalid query "},
    {WBEM_E_INVALID_METHOD, "Invalid method "},
    {WBEM_E_INVALID_OBJECT_PATH, "Invalid object path "},
    {E_ACCESSDENIED, "Permission denied"},
    {HRESULT_RPC_S_SERVER_UNAVAILABLE,
     "The remote server machine does not exist or is unavailable"},
};

// A failure handed back through Invoke, with WMI's description of its code.
HRESULT Fail(HRESULT hr, EXCEPINFO* info) {
    // Without an EXCEPINFO the raw code goes back; with one, the call reports DISP_E_EXCEPTION and
    // the HRESULT itself travels in scode.
    if (!info) return hr;
    info->scode = hr;
    info->wCode = 0;
    info->bstrSource = "SWbemServicesEx";
    info->bstrDescription.clear();
    for (const auto& t : kTexts)
        if (t.hr == hr) info->bstrDescription = t.text;
    return DISP_E_EXCEPTION;
}

// Arguments of an Invoke in their natural order.
std::vector<const Variant*> Args(const DISPPARAMS* params) {
    std::vector<const Variant*> out;
    if (!params) return out;
    // DISPPARAMS stores arguments last-first, so walking down from cArgs gives them first-first;
    // cArgs 3 with no named arguments gives rgvarg[2], [1], [0]. Named arguments sit at the low
    // indices and are left out. For a property put this drops the value, which Object::Invoke
    // reads directly. Each argument is dereferenced, so a by-reference argument reads as its
    // target.
    for (UINT i = params->cArgs; i > params->cNamedArgs; --i)
        out.push_back(&params->rgvarg[i - 1].Deref());
    return out;
}

std::optional<std::string> TextArg(const std::vector<const Variant*>& args, std::size_t i) {
    // A VT_ERROR argument is how COM passes an omitted optional argument, so it counts as absent,
    // as does an index past the end; any non-string also gives nullopt, and each caller decides
    // which error that is.
    if (i >= args.size() || args[i]->Type() == VT_ERROR) return std::nullopt;
    if (args[i]->Type() != VT_BSTR) return std::nullopt;
    return args[i]->AsString();
}

// GetIDsOfNames over a fixed list of members and, for objects, their properties.
template <class Lookup>
HRESULT Names(const char* const* names, UINT count, DISPID* ids, Lookup&& lookup) {
    // Only the member name, names[0], is looked up; every further name (a named argument) gets
    // DISPID_UNKNOWN, so asking for any named argument makes the call return DISP_E_UNKNOWNNAME
    // even though ids[0] is filled.
    if (!names || !ids) return E_POINTER;
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) {
        ids[i] = i == 0 ? lookup(names[i]) : DISPID_UNKNOWN;
        if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

// Shared base of the scripting objects: they expose no type information, so callers can bind only
// by name through GetIDsOfNames.
template <class Self>
class Automation : public ComObject<IDispatch> {
  public:
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info) *info = nullptr;
        return DISP_E_BADINDEX;
    }
};

Variant NewObject(SessionPtr session, InstancePtr inst, ClassPtr cls);

class ObjectSet;

// Walks a shared EnumResult for one For Each; the ObjectSet and any number of SetEnums hold the
// same immutable result, and each enumerator keeps only its own pos_.
class SetEnum final : public ComObject<IEnumVARIANT> {
  public:
    SetEnum(SessionPtr s, std::shared_ptr<const EnumResult> r)
        : session_(std::move(s)), result_(std::move(r)) {}
    // items must have room for count entries, and each fetched instance becomes a fresh Object. A
    // failed end is reported only once nothing more can be fetched. With 3 items and a failed end,
    // three Next(1) calls return S_OK and the fourth returns the failure. Next(5) instead returns
    // 3 items with S_FALSE, and the call after it returns the failure.
    HRESULT Next(ULONG count, VARIANT* items, ULONG* fetched) override {
        ULONG got = 0;
        while (got < count && pos_ < result_->items.size()) {
            const auto& inst = result_->items[pos_++];
            items[got++] = NewObject(session_, inst, inst->Class());
        }
        if (fetched) *fetched = got;
        if (got == count) return S_OK;
        if (got == 0 && FAILED(result_->end)) return result_->end;
        return S_FALSE;
    }
    HRESULT Skip(ULONG count) override {
        // Clamped, so skipping past the end leaves pos_ at the end rather than beyond it.
        pos_ = std::min(result_->items.size(), pos_ + count);
        return S_OK;
    }
    HRESULT Reset() override {
        pos_ = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumVARIANT** copy) override {
        if (!copy) return E_POINTER;
        // The copy shares the result and starts at the same position, then moves on its own.
        auto* e = new SetEnum(session_, result_);
        e->pos_ = pos_;
        e->AddRef();
        *copy = e;
        return S_OK;
    }

  private:
    SessionPtr session_;
    std::shared_ptr<const EnumResult> result_;
    std::size_t pos_ = 0;
};

// SWbemObjectSet: the result of ExecQuery, kept so that it can be walked again. A query that
// failed reports its failure when the set is counted or walked.
class ObjectSet final : public Automation<ObjectSet> {
  public:
    // status is the HRESULT of the query itself; a failed query still yields a set, and the error
    // surfaces when the set is used.
    ObjectSet(SessionPtr s, HRESULT status, EnumResult r)
        : session_(std::move(s)),
          status_(status),
          result_(std::make_shared<const EnumResult>(std::move(r))) {}

    HRESULT GetIDsOfNames(REFIID, const char* const* names, UINT count, LCID,
                          DISPID* ids) override {
        return Names(names, count, ids, [](std::string_view n) -> DISPID {
            if (EqualsNoCase(n, "Count")) return 1;
            if (EqualsNoCase(n, "_NewEnum")) return DISPID_NEWENUM;
            return DISPID_UNKNOWN;
        });
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result,
                   EXCEPINFO* info, UINT*) override {
        // Count and _NewEnum are read-only, so a put is refused as an unknown member.
        if (!(flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD))) return DISP_E_MEMBERNOTFOUND;
        // A failed query fails every use; a failure after some items fails Count but still lets
        // _NewEnum hand out the items gathered before it.
        if (FAILED(status_)) return Fail(status_, info);
        if (id == 1) {
            if (FAILED(result_->end)) return Fail(result_->end, info);
            if (result) *result = Variant(static_cast<LONG>(result_->items.size()));
            return S_OK;
        }
        if (id == DISPID_NEWENUM) {
            // Each _NewEnum starts a new enumerator at position 0 over the kept result, so the set
            // can be walked again without re-running the query.
            ComPtr<IUnknown> e(static_cast<IUnknown*>(new SetEnum(session_, result_)));
            if (result) *result = Variant(e);
            return S_OK;
        }
        return DISP_E_MEMBERNOTFOUND;
    }

  private:
    SessionPtr session_;
    HRESULT status_;
    std::shared_ptr<const EnumResult> result_;
};

// Property i of the class has DISPID kFirstProperty + i, so the third property is 1002; the fixed
// members stay below 1000.
constexpr DISPID kPut = 1, kExecMethod = 2, kObjectText = 3, kFirstProperty = 1000;

// SWbemObject: an instance (or a class) whose properties are members of its own.
class Object final : public Automation<Object> {
  public:
    // inst is null when the object stands for a class, as Get of a class path gives; property
    // reads then return default values, and writes and Put_ are refused.
    Object(SessionPtr s, InstancePtr inst, ClassPtr cls)
        : session_(std::move(s)), shared_(std::move(inst)), class_(std::move(cls)) {}

    HRESULT GetIDsOfNames(REFIID, const char* const* names, UINT count, LCID,
                          DISPID* ids) override {
        // The fixed member names are checked first, so they win over a property of the same name;
        // property names are converted to UTF-8 before the class lookup.
        return Names(names, count, ids, [&](std::string_view n) -> DISPID {
            if (EqualsNoCase(n, "Put_")) return kPut;
            if (EqualsNoCase(n, "ExecMethod_")) return kExecMethod;
            if (EqualsNoCase(n, "GetObjectText_")) return kObjectText;
            int i = class_->PropertyIndex(AnsiToUtf8(n));
            return i < 0 ? DISPID_UNKNOWN : kFirstProperty + i;
        });
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* info, UINT*) override {
        auto args = Args(params);
        // The range test keeps an id from another class, or one past the last property, away from
        // the properties vector.
        if (id >= kFirstProperty &&
            id - kFirstProperty < static_cast<DISPID>(class_->properties.size())) {
            int index = id - kFirstProperty;
            const auto& p = class_->properties[static_cast<std::size_t>(index)];
            if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
                // Only an instance can be written. rgvarg[0] is the new value: for a property put
                // it is the named DISPID_PROPERTYPUT argument, which is why Args leaves it out.
                if (!shared_ || !params || params->cArgs < 1) return DISP_E_MEMBERNOTFOUND;
                auto v = FromVariant(params->rgvarg[0]);
                // The value must convert to the property's CIM type and array-ness; otherwise the
                // write fails with WBEM_E_TYPE_MISMATCH and the object is unchanged.
                auto converted = v ? ConvertToType(*v, p.type, p.array) : std::nullopt;
                if (!converted) return Fail(WBEM_E_TYPE_MISMATCH, info);
                // The change lives only in this object's copy until Put_ saves it.
                Writable().SetAt(index, std::move(*converted));
                return S_OK;
            }
            // Any flags other than a put, including none, read the property.
            if (result)
                *result = ToVariant(shared_ ? Current()->At(index) : p.defaultValue, p.type,
                                    p.array, Face::Scripting);
            return S_OK;
        }
        if (id == kPut) {
            // Put_ saves the current state, edits included, through the session; for a class there
            // is nothing to save.
            if (!shared_) return Fail(WBEM_E_NOT_SUPPORTED, info);
            if (HRESULT hr = session_->PutInstance(*Current()); FAILED(hr)) return Fail(hr, info);
            return S_OK;
        }
        if (id == kExecMethod) {
            auto method = TextArg(args, 0);
            if (!method) return DISP_E_TYPEMISMATCH;
            // An instance's method runs against its relative path and a class's against the class
            // name; no in-parameters are passed.
            std::string path = shared_ ? Current()->RelativePath() : class_->name;
            InstancePtr out;
            if (HRESULT hr = session_->ExecMethod(path, AnsiToUtf8(*method), nullptr, out);
                FAILED(hr))
                return Fail(hr, info);
            // The out-parameters object, or Nothing when the method gives none.
            if (result) *result = out ? NewObject(session_, out, out->Class()) : Variant::Nothing();
            return S_OK;
        }
        if (id == kObjectText) {
            // MOF text of the instance as it now stands, or of the class, converted to the ANSI
            // code page.
            if (result)
                *result = Variant(
                    Utf8ToAnsi(shared_ ? WriteMofInstance(*Current()) : WriteMofClass(*class_)));
            return S_OK;
        }
        return DISP_E_MEMBERNOTFOUND;
    }

  private:
    // The instance as the query gave it, shared with the result set until the first write.
    const Instance* Current() const { return own_ ? &*own_ : shared_.get(); }
    // Copy on first write: the instance in the ObjectSet's shared result stays as the query gave
    // it, so a second For Each sees the original, while this object reads its own copy through
    // Current from then on.
    Instance& Writable() {
        if (!own_) own_ = *shared_;
        return *own_;
    }

    SessionPtr session_;
    InstancePtr shared_;
    // Set by the first Writable; once set, it replaces shared_ for reads, Put_, ExecMethod_ and
    // GetObjectText_.
    std::optional<Instance> own_;
    ClassPtr class_;
};

// Wraps the instance (or, with a null one, the class) in a new Object holding the session.
Variant NewObject(SessionPtr session, InstancePtr inst, ClassPtr cls) {
    return Variant(
        ComPtr<IDispatch>(new Object(std::move(session), std::move(inst), std::move(cls))));
}

// SWbemServices: one namespace of one machine.
class ScriptServices final : public Automation<ScriptServices> {
  public:
    explicit ScriptServices(SessionPtr s) : session_(std::move(s)) {}

    HRESULT GetIDsOfNames(REFIID, const char* const* names, UINT count, LCID,
                          DISPID* ids) override {
        return Names(names, count, ids, [](std::string_view n) -> DISPID {
            if (EqualsNoCase(n, "ExecQuery")) return 1;
            if (EqualsNoCase(n, "InstancesOf")) return 2;
            if (EqualsNoCase(n, "Get")) return 3;
            if (EqualsNoCase(n, "ExecMethod")) return 4;
            return DISPID_UNKNOWN;
        });
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* info, UINT*) override {
        if (!(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) return DISP_E_MEMBERNOTFOUND;
        auto args = Args(params);
        switch (id) {
            case 1:
            case 2: {
                // ExecQuery and InstancesOf share one path: InstancesOf "Win32_Service" becomes
                // "select * from Win32_Service".
                auto text = TextArg(args, 0);
                // A missing first argument gives DISP_E_PARAMNOTOPTIONAL; one that is present but
                // not a string gives DISP_E_TYPEMISMATCH.
                if (!text) return args.empty() ? DISP_E_PARAMNOTOPTIONAL : DISP_E_TYPEMISMATCH;
                std::string query = id == 2 ? "select * from " + *text : *text;
                // ExecQuery's optional second argument is the query language: absent, or WQL in
                // any case, passes; anything else fails before the query runs.
                if (id == 1)
                    if (auto lang = TextArg(args, 1); lang && !EqualsNoCase(*lang, "WQL"))
                        return Fail(WBEM_E_INVALID_QUERY_TYPE, info);
                EnumResult r;
                // The query's HRESULT is not checked here but goes into the ObjectSet, so
                // ExecQuery itself succeeds and the error is raised when the set is counted or
                // walked.
                HRESULT hr = session_->ExecQuery(AnsiToUtf8(query), r);
                if (result)
                    *result = Variant(ComPtr<IDispatch>(new ObjectSet(session_, hr, std::move(r))));
                return S_OK;
            }
            case 3: {
                auto path = TextArg(args, 0);
                // Get needs a string path; its lookup failures come back through Fail with WMI's
                // code.
                if (!path) return Fail(WBEM_E_INVALID_PARAMETER, info);
                InstancePtr inst;
                ClassPtr cls;
                if (HRESULT hr = session_->GetObject(AnsiToUtf8(*path), inst, cls); FAILED(hr))
                    return Fail(hr, info);
                // For a class path the session gives only the class, and NewObject makes a class
                // object with a null instance.
                if (result) *result = NewObject(session_, inst, cls);
                return S_OK;
            }
            case 4: {
                auto path = TextArg(args, 0);
                auto method = TextArg(args, 1);
                // ExecMethod needs both the object path and the method name as strings.
                if (!path || !method) return DISP_E_TYPEMISMATCH;
                InstancePtr out;
                if (HRESULT hr =
                        session_->ExecMethod(AnsiToUtf8(*path), AnsiToUtf8(*method), nullptr, out);
                    FAILED(hr))
                    return Fail(hr, info);
                if (result)
                    *result = out ? NewObject(session_, out, out->Class()) : Variant::Nothing();
                return S_OK;
            }
            default:
                return DISP_E_MEMBERNOTFOUND;
        }
    }

  private:
    SessionPtr session_;
};

}  // namespace

// Take "winmgmts:{impersonationLevel=impersonate}!//NAME/root/cimv2": the prefix and the braces
// with their '!' are removed, and slashes become backslashes. "\\NAME\root\cimv2" then gives
// server NAME, namespace root\cimv2 and no path, so the result is a ScriptServices. The text
// inside the braces is not read.
HRESULT BindMoniker(std::string_view moniker, ComPtr<IDispatch>& out) {
    out = nullptr;
    std::string_view m = moniker;
    // The "winmgmts:" prefix matches in any case.
    if (m.size() < 9 || !EqualsNoCase(m.substr(0, 9), "winmgmts:")) return MK_E_SYNTAX;
    m.remove_prefix(9);
    if (m.starts_with('{')) {
        auto close = m.find('}');
        if (close == std::string_view::npos) return MK_E_SYNTAX;
        m.remove_prefix(close + 1);
        if (m.starts_with('!')) m.remove_prefix(1);
    }
    std::string rest(m);
    // Both slash kinds are accepted for server and namespace; the replacement keeps the length,
    // which the path offset below relies on.
    std::replace(rest.begin(), rest.end(), '/', '\\');
    std::string server, ns, path;
    std::string_view r = rest;
    if (r.starts_with("\\\\")) {
        r.remove_prefix(2);
        auto slash = r.find('\\');
        server = std::string(r.substr(0, slash));
        // "\\NAME" with no namespace leaves r empty, so the namespace takes its default below.
        r = slash == std::string_view::npos ? std::string_view{} : r.substr(slash + 1);
    }
    // The namespace runs to the first colon; what follows is an object path, whose own
    // slashes (in key values) must stay as written.
    auto colon = r.find(':');
    ns = std::string(r.substr(0, colon));
    if (colon != std::string_view::npos) {
        // r is a tail of rest, rest has m's length, and m is a tail of moniker, so the text after
        // the colon is taken from moniker at the same distance from its end. For
        // "winmgmts:root/x:Cls.K='a/b'", r is "root\x:Cls.K='a\b'" (18 chars) with the colon at 6.
        // The last 11 chars, "Cls.K='a/b'", become the path with its slash intact.
        std::size_t at = moniker.size() - (r.size() - colon - 1);
        path = std::string(moniker.substr(at));
    }
    if (ns.empty()) ns = "root\\cimv2";
    SessionPtr session;
    if (HRESULT hr = Session::Connect(server, ns, session); FAILED(hr)) return hr;
    // The scripting face impersonates by default, unlike a bare COM proxy.
    session->impersonationLevel = RPC_C_IMP_LEVEL_IMPERSONATE;
    if (path.empty()) {
        out = ComPtr<IDispatch>(new ScriptServices(std::move(session)));
        return S_OK;
    }
    InstancePtr inst;
    ClassPtr cls;
    if (HRESULT hr = session->GetObject(AnsiToUtf8(path), inst, cls); FAILED(hr)) return hr;
    // A failure to find the object fails the whole bind, and the session is dropped.
    out = NewObject(std::move(session), inst, cls).AsDispatch();
    return S_OK;
}

// The HRESULT becomes the error number, kTexts supplies its description, and the error's source is
// SWbemLocator.
ComPtr<IDispatch> GetObject(std::string_view moniker) {
    ComPtr<IDispatch> out;
    HRESULT hr = BindMoniker(moniker, out);
    if (FAILED(hr)) {
        EXCEPINFO info;
        Fail(hr, &info);
        throw vb::ErrorFromHresult(hr, info.bstrDescription, "SWbemLocator");
    }
    return out;
}

void ForEach(IDispatch* collection, const std::function<void(Variant& item)>& body) {
    // _NewEnum is asked for as both method and property get, the flags ObjectSet::Invoke accepts.
    Variant enumerator =
        vb::Invoke(collection, DISPID_NEWENUM, DISPATCH_METHOD | DISPATCH_PROPERTYGET);
    ComPtr<IEnumVARIANT> e;
    ComPtr<IUnknown> unknown = enumerator.AsUnknown();
    // A result that is not an object, or that lacks IEnumVARIANT, raises "Object required".
    if (!unknown || FAILED(unknown.As(e))) vb::Raise(vb::vbErrObjectRequired);
    while (true) {
        Variant item;
        ULONG fetched = 0;
        // Items are fetched one at a time, so a failure from Next comes after body has run for
        // every item fetched before it; S_FALSE with no item ends the loop.
        HRESULT hr = e->Next(1, &item, &fetched);
        if (FAILED(hr)) {
            EXCEPINFO info;
            Fail(hr, &info);
            throw vb::ErrorFromHresult(hr, info.bstrDescription, "SWbemObjectSet");
        }
        if (fetched == 0) break;
        body(item);
    }
}

}  // namespace plat::wmi
