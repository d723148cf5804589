/*
 * Exposes the CIM model through WMI's COM interfaces. A locator registered as a builtin class
 * turns a resource path into a Session and wraps it in Services. Services delegates to the session
 * and hands back results as ClassObject wrappers, singly or through an Enumerator, converting
 * values with ToVariant and FromVariant. Services and Enumerator carry a security blanket through
 * Proxy, and Services copies the blanket's impersonation level into its session each time it is
 * set. A process-wide default impersonation level, fixed by the first CoInitializeSecurity call
 * under gSecurityMutex, seeds every blanket when it is constructed.
 */
#include <algorithm>
#include <atomic>
#include <mutex>

#include "platform/base/codepage.h"
#include "platform/base/winpath.h"
#include "platform/com/com.h"
#include "platform/wmi/mof.h"
#include "platform/wmi/objects.h"

namespace plat::wmi {

using namespace win;

namespace {

// Chooses the VARIANT type for one element. The Com face gives uint8 VT_UI1 and gives sint8,
// sint16 and char16 VT_I2, while the other face widens all of these to VT_I4. 64-bit integers
// travel as text in both faces, and the remaining types, including sint32, uint32 and object, use
// VT_I4.
VARTYPE ElementType(CimType type, Face face) {
    switch (type) {
        case CimType::Boolean:
            return VT_BOOL;
        case CimType::Real32:
            return VT_R4;
        case CimType::Real64:
            return VT_R8;
        case CimType::String:
        case CimType::DateTime:
        case CimType::Reference:
        case CimType::SInt64:
        case CimType::UInt64:
            return VT_BSTR;
        case CimType::UInt8:
            return face == Face::Com ? VT_UI1 : VT_I4;
        case CimType::SInt8:
        case CimType::SInt16:
        case CimType::Char16:
            return face == Face::Com ? VT_I2 : VT_I4;
        default:
            return VT_I4;
    }
}

// Builds one scalar VARIANT of type vt. A value with no reading for that type yields zero, false
// or empty text instead of an error.
Variant Scalar(const Value& v, CimType type, VARTYPE vt) {
    if (v.IsNull()) return Variant::Null();
    switch (vt) {
        case VT_BOOL:
            return Variant(v.AsBool().value_or(false));
        case VT_R4:
            return Variant(static_cast<float>(v.AsReal().value_or(0)));
        case VT_R8:
            return Variant(v.AsReal().value_or(0));
        case VT_UI1:
            return Variant(static_cast<BYTE>(v.AsInt().value_or(0)));
        case VT_I2:
            return Variant(static_cast<SHORT>(v.AsInt().value_or(0)));
        case VT_I4: {
            // uint32 values above 2^31 wrap, as WMI hands them in a VT_I4.
            std::int64_t i = v.AsInt().value_or(0);
            // Keeps the low 32 bits, so uint32 4294967295 becomes -1 and 3000000000 becomes
            // -1294967296.
            return Variant(static_cast<LONG>(static_cast<std::uint32_t>(i)));
        }
        default: {
            // Text types and 64-bit integers end up here. Text is converted from UTF-8 to the ANSI
            // code page, and integers become decimal text; uint64 is checked first so values above
            // INT64_MAX keep their digits.
            if (auto* s = v.AsText()) return Variant(Utf8ToAnsi(*s));
            if (auto* u = std::get_if<std::uint64_t>(&v.Get())) return Variant(std::to_string(*u));
            if (auto i = v.AsInt()) return Variant(std::to_string(*i));
            (void)type;
            return Variant(std::string());
        }
    }
}

}  // namespace

// Null, or an array property whose value is not an array, gives a Null VARIANT. uint8 arrays
// become a byte array; others become a SafeArray whose upper bound is count - 1 (three items give
// bound 2, none gives -1), with each element converted by Scalar.
Variant ToVariant(const Value& value, CimType type, bool array, Face face) {
    if (value.IsNull()) return Variant::Null();
    VARTYPE vt = ElementType(type, face);
    if (!array) return Scalar(value, type, vt);
    const auto* items = value.AsArray();
    if (!items) return Variant::Null();
    if (type == CimType::UInt8) {
        std::vector<BYTE> bytes;
        bytes.reserve(items->size());
        for (const auto& i : *items) bytes.push_back(static_cast<BYTE>(i.AsInt().value_or(0)));
        return Variant(SafeArray::FromBytes(bytes));
    }
    SafeArray a(vt, static_cast<LONG>(items->size()) - 1);
    for (std::size_t i = 0; i < items->size(); ++i) a.Items()[i] = Scalar((*items)[i], type, vt);
    return Variant(std::move(a));
}

// Reads through Deref, then maps Empty and Null to Null and converts arrays element by element;
// any failing or Null element fails the whole array. Scalars must be one of the types listed
// below, and any other type gives no result, which Put reports as a type mismatch.
std::optional<Value> FromVariant(const Variant& in) {
    const Variant& v = in.Deref();
    if (v.IsEmpty() || v.IsNull()) return Value::Null();
    if (v.IsArray()) {
        Value::Array out;
        for (const auto& item : v.AsArray().Items()) {
            auto conv = FromVariant(item);
            if (!conv || conv->IsNull()) return std::nullopt;
            out.push_back(std::move(*conv));
        }
        return Value::List(std::move(out));
    }
    switch (v.Type()) {
        case VT_I2:
            return Value::Int(v.AsI2());
        case VT_I4:
            return Value::Int(v.AsI4());
        case VT_UI1:
            // A byte is widened to a signed Int; ConvertToType later fits it to the property's
            // type.
            return Value::Int(v.AsUI1());
        case VT_R4:
            return Value::Real(v.AsR4());
        case VT_R8:
            return Value::Real(v.AsR8());
        case VT_BOOL:
            return Value::Bool(v.AsBool());
        case VT_BSTR:
            return Value::Text(AnsiToUtf8(v.AsString()));
        default:
            return std::nullopt;
    }
}

namespace {

// Guards gSecuritySet and gSecurityImpLevel, which CoInitializeSecurity writes once and
// DefaultImpersonationLevel reads.
std::mutex gSecurityMutex;
bool gSecuritySet = false;
// The default impersonation level until CoInitializeSecurity sets another.
DWORD gSecurityImpLevel = RPC_C_IMP_LEVEL_IDENTIFY;

// A proxy's blanket, as CoSetProxyBlanket leaves it.
struct Blanket {
    DWORD authnSvc = RPC_C_AUTHN_WINNT;
    DWORD authzSvc = RPC_C_AUTHZ_NONE;
    DWORD authnLevel = RPC_C_AUTHN_LEVEL_CONNECT;
    // Read when a blanket is created, so proxies made before CoInitializeSecurity keep the earlier
    // default.
    DWORD impLevel = DefaultImpersonationLevel();
    DWORD capabilities = EOAC_NONE;
};

// A proxy of the service: answers for its security blanket.
template <class I>
class Proxy : public ComObject<I, IClientSecurity> {
  public:
    // Fills only the outputs the caller passes. The principal is always empty and no
    // authentication info is kept.
    HRESULT QueryBlanket(IUnknown*, DWORD* authnSvc, DWORD* authzSvc, std::string* principal,
                         DWORD* authnLevel, DWORD* impLevel, void** authInfo,
                         DWORD* capabilities) override {
        if (authnSvc) *authnSvc = blanket_.authnSvc;
        if (authzSvc) *authzSvc = blanket_.authzSvc;
        if (principal) principal->clear();
        if (authnLevel) *authnLevel = blanket_.authnLevel;
        if (impLevel) *impLevel = blanket_.impLevel;
        if (authInfo) *authInfo = nullptr;
        if (capabilities) *capabilities = blanket_.capabilities;
        return S_OK;
    }
    HRESULT SetBlanket(IUnknown*, DWORD authnSvc, DWORD authzSvc, const char*, DWORD authnLevel,
                       DWORD impLevel, void*, DWORD capabilities) override {
        // Rejects levels above delegate impersonation or packet-privacy authentication. The
        // DEFAULT constants keep the current level, while the services, authorization and
        // capabilities are always overwritten. BlanketChanged runs only after a successful set.
        if (impLevel > RPC_C_IMP_LEVEL_DELEGATE || authnLevel > RPC_C_AUTHN_LEVEL_PKT_PRIVACY)
            return E_INVALIDARG;
        blanket_.authnSvc = authnSvc;
        blanket_.authzSvc = authzSvc;
        if (authnLevel != RPC_C_AUTHN_LEVEL_DEFAULT) blanket_.authnLevel = authnLevel;
        if (impLevel != RPC_C_IMP_LEVEL_DEFAULT) blanket_.impLevel = impLevel;
        blanket_.capabilities = capabilities;
        BlanketChanged();
        return S_OK;
    }
    HRESULT CopyProxy(IUnknown*, IUnknown** copy) override {
        if (copy) *copy = nullptr;
        return E_NOTIMPL;
    }

  protected:
    // Hook for subclasses to react to a new blanket; Services uses it to update its session.
    virtual void BlanketChanged() {}
    Blanket blanket_;
};

// One CIM object for COM: a class object when instance_ is empty, an instance otherwise. Property
// reads come from the instance's values or, for a class, from the defaults. The session supplies
// the server and namespace for system properties.
class ClassObject final : public ComObject<IWbemClassObject, IPlatformObject> {
  public:
    ClassObject(SessionPtr session, ClassPtr cls, std::optional<Instance> inst)
        : session_(std::move(session)), class_(std::move(cls)), instance_(std::move(inst)) {}

    ClassPtr ObjectClass() override { return class_; }
    Instance* ObjectInstance() override { return instance_ ? &*instance_ : nullptr; }

    HRESULT GetQualifierSet(IWbemQualifierSet** q) override { return NotSupported(q); }
    // Names starting with two underscores are system properties taken from SystemProperty; others
    // are looked up in the class. The reported CIMTYPE is the CimType number, with CIM_FLAG_ARRAY
    // added for arrays, and flavor is always 0.
    HRESULT Get(const char* name, LONG, VARIANT* value, CIMTYPE* type, LONG* flavor) override {
        if (!name) return WBEM_E_INVALID_PARAMETER;
        if (flavor) *flavor = 0;
        if (std::string_view(name).starts_with("__")) {
            auto text = SystemProperty(name);
            if (!text) return WBEM_E_NOT_FOUND;
            // An empty superclass, as on a root class, reads as Null instead of empty text.
            if (value)
                *value = text->empty() && std::string_view(name) == "__SUPERCLASS"
                             ? Variant::Null()
                             : Variant(Utf8ToAnsi(*text));
            if (type) *type = std::string_view(name) == "__GENUS" ? CIM_SINT32 : CIM_STRING;
            // For __GENUS, the text value is replaced by a number: 2 for an instance, 1 for a
            // class.
            if (value && std::string_view(name) == "__GENUS")
                *value = Variant(LONG{instance_ ? 2 : 1});
            return S_OK;
        }
        int i = class_->PropertyIndex(name);
        if (i < 0) return WBEM_E_NOT_FOUND;
        const auto& p = class_->properties[static_cast<std::size_t>(i)];
        if (type) *type = static_cast<CIMTYPE>(p.type) | (p.array ? CIM_FLAG_ARRAY : 0);
        if (value)
            *value = ToVariant(instance_ ? instance_->At(i) : p.defaultValue, p.type, p.array,
                               Face::Com);
        return S_OK;
    }
    // Writes only on instances. A missing VARIANT pointer stores Null. A VARIANT that FromVariant
    // cannot read, or a value that does not convert to the property's type, gives
    // WBEM_E_TYPE_MISMATCH and leaves the old value. The CIMTYPE argument is ignored.
    HRESULT Put(const char* name, LONG, VARIANT* value, CIMTYPE) override {
        if (!name) return WBEM_E_INVALID_PARAMETER;
        if (!instance_) return WBEM_E_NOT_SUPPORTED;
        int i = class_->PropertyIndex(name);
        if (i < 0) return WBEM_E_NOT_FOUND;
        auto v = value ? FromVariant(*value) : std::optional<Value>(Value::Null());
        if (!v) return WBEM_E_TYPE_MISMATCH;
        const auto& p = class_->properties[static_cast<std::size_t>(i)];
        auto converted = ConvertToType(*v, p.type, p.array);
        if (!converted) return WBEM_E_TYPE_MISMATCH;
        instance_->SetAt(i, std::move(*converted));
        return S_OK;
    }
    HRESULT Delete(const char*) override { return WBEM_E_NOT_SUPPORTED; }
    // Ignores its filters and lists every non-system property in class order; the new SafeArray is
    // handed to the caller.
    HRESULT GetNames(const char*, LONG, VARIANT*, SafeArray** names) override {
        if (!names) return WBEM_E_INVALID_PARAMETER;
        auto* a = new SafeArray(VT_BSTR, static_cast<LONG>(class_->properties.size()) - 1);
        for (std::size_t i = 0; i < class_->properties.size(); ++i)
            a->Items()[i] = Variant(Utf8ToAnsi(class_->properties[i].name));
        *names = a;
        return S_OK;
    }
    HRESULT BeginEnumeration(LONG) override {
        cursor_ = 0;
        return S_OK;
    }
    // Walks the properties by cursor_, advancing before calling Get so that a failed Get does not
    // repeat the same property. System properties are not enumerated, and past the end the result
    // is WBEM_S_NO_MORE_DATA.
    HRESULT Next(LONG, std::string* name, VARIANT* value, CIMTYPE* type, LONG* flavor) override {
        if (cursor_ >= class_->properties.size()) return WBEM_S_NO_MORE_DATA;
        const auto& p = class_->properties[cursor_];
        if (name) *name = Utf8ToAnsi(p.name);
        ++cursor_;
        return Get(p.name.c_str(), 0, value, type, flavor);
    }
    HRESULT EndEnumeration() override {
        cursor_ = 0;
        return S_OK;
    }
    HRESULT GetPropertyQualifierSet(const char*, IWbemQualifierSet** q) override {
        return NotSupported(q);
    }
    // The clone shares the session and class but copies the optional instance, so Put on the clone
    // leaves the source unchanged.
    HRESULT Clone(IWbemClassObject** copy) override {
        if (!copy) return WBEM_E_INVALID_PARAMETER;
        *copy = Make(session_, class_, instance_);
        return S_OK;
    }
    HRESULT GetObjectText(LONG, std::string* text) override {
        if (!text) return WBEM_E_INVALID_PARAMETER;
        *text = Utf8ToAnsi(instance_ ? WriteMofInstance(*instance_) : WriteMofClass(*class_));
        return S_OK;
    }
    HRESULT SpawnDerivedClass(LONG, IWbemClassObject** c) override { return NotSupported(c); }
    // Works on a class or an instance object alike; the new instance holds the class defaults, not
    // this object's values.
    HRESULT SpawnInstance(LONG, IWbemClassObject** out) override {
        if (!out) return WBEM_E_INVALID_PARAMETER;
        *out = Make(session_, class_, Instance(class_));
        return S_OK;
    }
    HRESULT CompareTo(LONG, IWbemClassObject*) override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT GetPropertyOrigin(const char*, std::string*) override { return WBEM_E_NOT_SUPPORTED; }
    // Checks only ancestry, so a class is not reported as inheriting from itself; its own name
    // gives WBEM_S_FALSE.
    HRESULT InheritsFrom(const char* ancestor) override {
        if (!ancestor) return WBEM_E_INVALID_PARAMETER;
        for (const auto& a : class_->ancestry)
            if (EqualsNoCase(a, ancestor)) return S_OK;
        return WBEM_S_FALSE;
    }
    HRESULT GetMethod(const char*, LONG, IWbemClassObject** in, IWbemClassObject** out) override {
        if (in) *in = nullptr;
        return NotSupported(out);
    }
    HRESULT PutMethod(const char*, LONG, IWbemClassObject*, IWbemClassObject*) override {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT DeleteMethod(const char*) override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT BeginMethodEnumeration(LONG) override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT NextMethod(LONG, std::string*, IWbemClassObject** in, IWbemClassObject** out) override {
        if (in) *in = nullptr;
        return NotSupported(out);
    }
    HRESULT EndMethodEnumeration() override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT GetMethodQualifierSet(const char*, IWbemQualifierSet** q) override {
        return NotSupported(q);
    }
    HRESULT GetMethodOrigin(const char*, std::string*) override { return WBEM_E_NOT_SUPPORTED; }

    // The returned pointer carries the one reference added here, which the caller releases.
    static IWbemClassObject* Make(SessionPtr s, ClassPtr c, std::optional<Instance> i) {
        auto* o = new ClassObject(std::move(s), std::move(c), std::move(i));
        o->AddRef();
        return o;
    }

  private:
    template <class T>
    static HRESULT NotSupported(T** out) {
        if (out) *out = nullptr;
        return WBEM_E_NOT_SUPPORTED;
    }

    // Builds all candidate texts up front, then picks one by case-insensitive name. Without a
    // session the server and namespace are empty. __PATH joins them as \\server\namespace:relpath,
    // e.g. \\HOST\root\cimv2:Disk.Id=5. __GENUS gives empty text because Get replaces it with a
    // number.
    std::optional<std::string> SystemProperty(std::string_view name) const {
        std::string server = session_ ? session_->Target()->ComputerName() : std::string();
        std::string ns = session_ ? session_->Namespace() : std::string();
        std::string rel = instance_ ? instance_->RelativePath() : class_->name;
        if (EqualsNoCase(name, "__CLASS")) return class_->name;
        if (EqualsNoCase(name, "__SUPERCLASS")) return class_->superclass;
        if (EqualsNoCase(name, "__RELPATH")) return rel;
        if (EqualsNoCase(name, "__PATH")) return "\\\\" + server + "\\" + ns + ":" + rel;
        if (EqualsNoCase(name, "__NAMESPACE")) return ns;
        if (EqualsNoCase(name, "__SERVER")) return server;
        if (EqualsNoCase(name, "__GENUS")) return std::string();
        return std::nullopt;
    }

    SessionPtr session_;
    ClassPtr class_;
    std::optional<Instance> instance_;
    std::size_t cursor_ = 0;
};

// Hands out the results of one enumeration or query, held whole in result_: the instances, the
// status that ended the enumeration, and whether blanket calls are refused.
class Enumerator final : public Proxy<IEnumWbemClassObject> {
  public:
    Enumerator(SessionPtr s, EnumResult r) : session_(std::move(s)), result_(std::move(r)) {}

    HRESULT Reset() override {
        pos_ = 0;
        return S_OK;
    }
    // Fills up to count objects, each with its own reference. A full batch, including count 0,
    // gives WBEM_S_NO_ERROR, and a short batch gives WBEM_S_FALSE. The end status is returned only
    // when a failed enumeration yields nothing more. With 5 items, Next(3) twice returns 3, then 2
    // with WBEM_S_FALSE.
    HRESULT Next(LONG, ULONG count, IWbemClassObject** objects, ULONG* returned) override {
        if (!objects || !returned) return WBEM_E_INVALID_PARAMETER;
        *returned = 0;
        while (*returned < count && pos_ < result_.items.size()) {
            objects[(*returned)++] = NewInstanceObject(session_, *result_.items[pos_++]);
        }
        if (*returned == count) return WBEM_S_NO_ERROR;
        if (*returned == 0 && FAILED(result_.end)) return result_.end;
        return WBEM_S_FALSE;
    }
    HRESULT QueryBlanket(IUnknown* proxy, DWORD* authnSvc, DWORD* authzSvc, std::string* principal,
                         DWORD* authnLevel, DWORD* impLevel, void** authInfo,
                         DWORD* capabilities) override {
        // When the result refuses blanket calls, both query and set fail with E_ACCESSDENIED
        // before the base blanket is touched.
        if (result_.blanketRefused) return E_ACCESSDENIED;
        return Proxy::QueryBlanket(proxy, authnSvc, authzSvc, principal, authnLevel, impLevel,
                                   authInfo, capabilities);
    }
    HRESULT SetBlanket(IUnknown* proxy, DWORD authnSvc, DWORD authzSvc, const char* principal,
                       DWORD authnLevel, DWORD impLevel, void* authInfo,
                       DWORD capabilities) override {
        if (result_.blanketRefused) return E_ACCESSDENIED;
        return Proxy::SetBlanket(proxy, authnSvc, authzSvc, principal, authnLevel, impLevel,
                                 authInfo, capabilities);
    }
    HRESULT NextAsync(ULONG, IWbemObjectSink*) override { return WBEM_E_NOT_SUPPORTED; }
    // The copy shares the session and copies the results and the position, but starts with a fresh
    // default blanket.
    HRESULT Clone(IEnumWbemClassObject** copy) override {
        if (!copy) return WBEM_E_INVALID_PARAMETER;
        auto* e = new Enumerator(session_, result_);
        e->pos_ = pos_;
        e->AddRef();
        *copy = e;
        return S_OK;
    }
    // Skipping exactly the remaining items gives S_OK. Asking for more moves to the end and
    // returns the end status if it failed, otherwise WBEM_S_FALSE.
    HRESULT Skip(LONG, ULONG count) override {
        std::size_t left = result_.items.size() - pos_;
        if (count > left) {
            pos_ = result_.items.size();
            return FAILED(result_.end) ? result_.end : WBEM_S_FALSE;
        }
        pos_ += count;
        return S_OK;
    }

  private:
    SessionPtr session_;
    EnumResult result_;
    std::size_t pos_ = 0;
};

// The service object for one session. Each call validates its pointers, asks the session and wraps
// the result. Calls with no session counterpart return WBEM_E_NOT_SUPPORTED with their outputs
// cleared.
class Services final : public Proxy<IWbemServices> {
  public:
    // Copies the initial blanket level into the session, so the session starts with the process
    // default.
    explicit Services(SessionPtr s) : session_(std::move(s)) {
        session_->impersonationLevel = this->blanket_.impLevel;
    }

    HRESULT OpenNamespace(const char*, LONG, IWbemContext*, IWbemServices** w,
                          IWbemCallResult** r) override {
        Clear(r);
        return NotSupported(w);
    }
    HRESULT CancelAsyncCall(IWbemObjectSink*) override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT QueryObjectSink(LONG, IWbemObjectSink** h) override { return NotSupported(h); }
    // The session fills either an instance or a class, and an instance is preferred when present.
    // A null object pointer still runs the lookup, so its status is returned.
    HRESULT GetObject(const char* path, LONG, IWbemContext*, IWbemClassObject** object,
                      IWbemCallResult** r) override {
        Clear(r);
        if (object) *object = nullptr;
        if (!path) return WBEM_E_INVALID_PARAMETER;
        InstancePtr inst;
        ClassPtr cls;
        if (HRESULT hr = session_->GetObject(path, inst, cls); FAILED(hr)) return hr;
        if (object)
            *object = inst ? NewInstanceObject(session_, *inst) : NewClassObject(session_, cls);
        return S_OK;
    }
    // Runs the synchronous GetObject and indicates at most one object to the sink, releasing its
    // own reference. It then always reports completion with the same status it returns.
    HRESULT GetObjectAsync(const char* path, LONG flags, IWbemContext* ctx,
                           IWbemObjectSink* sink) override {
        if (!sink) return WBEM_E_INVALID_PARAMETER;
        IWbemClassObject* obj = nullptr;
        HRESULT hr = GetObject(path, flags, ctx, &obj, nullptr);
        if (obj) {
            sink->Indicate(1, &obj);
            obj->Release();
        }
        sink->SetStatus(WBEM_STATUS_COMPLETE, hr, nullptr, nullptr);
        return hr;
    }
    HRESULT PutClass(IWbemClassObject*, LONG, IWbemContext*, IWbemCallResult** r) override {
        Clear(r);
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT PutClassAsync(IWbemClassObject*, LONG, IWbemContext*, IWbemObjectSink*) override {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT DeleteClass(const char* cls, LONG, IWbemContext*, IWbemCallResult** r) override {
        Clear(r);
        if (!cls) return WBEM_E_INVALID_PARAMETER;
        return session_->DeleteClass(cls);
    }
    HRESULT DeleteClassAsync(const char*, LONG, IWbemContext*, IWbemObjectSink*) override {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT CreateClassEnum(const char*, LONG, IWbemContext*, IEnumWbemClassObject** e) override {
        return NotSupported(e);
    }
    HRESULT CreateClassEnumAsync(const char*, LONG, IWbemContext*, IWbemObjectSink*) override {
        return WBEM_E_NOT_SUPPORTED;
    }
    // Accepts only objects of this platform that hold an instance, found through IPlatformObject.
    // A class object or a foreign object gives WBEM_E_INVALID_PARAMETER.
    HRESULT PutInstance(IWbemClassObject* object, LONG, IWbemContext*,
                        IWbemCallResult** r) override {
        Clear(r);
        ComPtr<IPlatformObject> own;
        if (!object || FAILED(object->QueryInterface(IPlatformObject::kIid, own.VoidAddress())) ||
            !own->ObjectInstance())
            return WBEM_E_INVALID_PARAMETER;
        return session_->PutInstance(*own->ObjectInstance());
    }
    HRESULT PutInstanceAsync(IWbemClassObject*, LONG, IWbemContext*, IWbemObjectSink*) override {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT DeleteInstance(const char*, LONG, IWbemContext*, IWbemCallResult** r) override {
        Clear(r);
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT DeleteInstanceAsync(const char*, LONG, IWbemContext*, IWbemObjectSink*) override {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT CreateInstanceEnum(const char* cls, LONG, IWbemContext*,
                               IEnumWbemClassObject** e) override {
        // The enumerator pointer is checked and cleared before the class name, so the caller's
        // pointer is null on every later failure.
        if (!e) return WBEM_E_INVALID_PARAMETER;
        *e = nullptr;
        if (!cls) return WBEM_E_INVALID_PARAMETER;
        EnumResult r;
        if (HRESULT hr = session_->Enumerate(cls, r); FAILED(hr)) return hr;
        *e = NewEnumerator(session_, std::move(r));
        return S_OK;
    }
    HRESULT CreateInstanceEnumAsync(const char* cls, LONG, IWbemContext*,
                                    IWbemObjectSink* sink) override {
        if (!sink || !cls) return WBEM_E_INVALID_PARAMETER;
        EnumResult r;
        HRESULT hr = session_->Enumerate(cls, r);
        return Deliver(hr, r, sink);
    }
    HRESULT ExecQuery(const char* language, const char* query, LONG, IWbemContext*,
                      IEnumWbemClassObject** e) override {
        if (!e) return WBEM_E_INVALID_PARAMETER;
        *e = nullptr;
        // Only WQL is accepted, compared without case. Here the language is checked before the
        // query text, while the asynchronous form checks the query first.
        if (!language || !EqualsNoCase(language, "WQL")) return WBEM_E_INVALID_QUERY_TYPE;
        if (!query) return WBEM_E_INVALID_PARAMETER;
        EnumResult r;
        if (HRESULT hr = session_->ExecQuery(query, r); FAILED(hr)) return hr;
        *e = NewEnumerator(session_, std::move(r));
        return S_OK;
    }
    HRESULT ExecQueryAsync(const char* language, const char* query, LONG, IWbemContext*,
                           IWbemObjectSink* sink) override {
        if (!sink || !query) return WBEM_E_INVALID_PARAMETER;
        if (!language || !EqualsNoCase(language, "WQL")) return WBEM_E_INVALID_QUERY_TYPE;
        EnumResult r;
        HRESULT hr = session_->ExecQuery(query, r);
        return Deliver(hr, r, sink);
    }
    HRESULT ExecNotificationQuery(const char*, const char*, LONG, IWbemContext*,
                                  IEnumWbemClassObject** e) override {
        return NotSupported(e);
    }
    HRESULT ExecNotificationQueryAsync(const char*, const char*, LONG, IWbemContext*,
                                       IWbemObjectSink*) override {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT ExecMethod(const char* path, const char* method, LONG, IWbemContext*,
                       IWbemClassObject* inParams, IWbemClassObject** outParams,
                       IWbemCallResult** r) override {
        Clear(r);
        if (outParams) *outParams = nullptr;
        if (!path || !method) return WBEM_E_INVALID_PARAMETER;
        // Input parameters are used only when they come from this platform; any other object, or
        // none, passes a null input. Output parameters are returned only when the session produced
        // some and the caller asked for them.
        const Instance* in = nullptr;
        ComPtr<IPlatformObject> own;
        if (inParams &&
            SUCCEEDED(inParams->QueryInterface(IPlatformObject::kIid, own.VoidAddress())))
            in = own->ObjectInstance();
        InstancePtr out;
        if (HRESULT hr = session_->ExecMethod(path, method, in, out); FAILED(hr)) return hr;
        if (outParams && out) *outParams = NewInstanceObject(session_, *out);
        return S_OK;
    }
    HRESULT ExecMethodAsync(const char*, const char*, LONG, IWbemContext*, IWbemClassObject*,
                            IWbemObjectSink*) override {
        return WBEM_E_NOT_SUPPORTED;
    }

  protected:
    // Keeps the session's impersonation level equal to the blanket's after each successful
    // SetBlanket.
    void BlanketChanged() override { session_->impersonationLevel = this->blanket_.impLevel; }

  private:
    template <class T>
    static HRESULT NotSupported(T** out) {
        if (out) *out = nullptr;
        return WBEM_E_NOT_SUPPORTED;
    }
    static void Clear(IWbemCallResult** r) {
        if (r) *r = nullptr;
    }
    // On success, indicates each instance in its own call and then reports r.end, so an
    // enumeration that failed partway delivers what it had and still ends with its failure. On
    // failure nothing is indicated.
    HRESULT Deliver(HRESULT hr, const EnumResult& r, IWbemObjectSink* sink) {
        if (SUCCEEDED(hr)) {
            for (const auto& inst : r.items) {
                IWbemClassObject* obj = NewInstanceObject(session_, *inst);
                sink->Indicate(1, &obj);
                obj->Release();
            }
            hr = r.end;
        }
        sink->SetStatus(WBEM_STATUS_COMPLETE, hr, nullptr, nullptr);
        return hr;
    }

    SessionPtr session_;
};

class Locator final : public ComObject<IWbemLocator> {
  public:
    // Only the resource path is used; user, password, locale, authority and context are ignored. A
    // connection failure passes back the session's status.
    HRESULT ConnectServer(const char* resource, const char*, const char*, const char*, LONG,
                          const char*, IWbemContext*, IWbemServices** services) override {
        if (!services) return WBEM_E_INVALID_PARAMETER;
        *services = nullptr;
        if (!resource) return WBEM_E_INVALID_NAMESPACE;
        SessionPtr session;
        if (HRESULT hr = ConnectResource(resource, session); FAILED(hr)) return hr;
        *services = NewServices(std::move(session));
        return S_OK;
    }
};

// The locator is part of the platform, as WMI's own is part of Windows.
const bool kLocatorRegistered = [] {
    // Registers the locator factory during static initialization, so creating CLSID_WbemLocator
    // needs no registration step; each creation returns a new Locator.
    plat::com::RegisterBuiltinClass(
        CLSID_WbemLocator, []() -> IUnknown* { return static_cast<IWbemLocator*>(new Locator); });
    return true;
}();

}  // namespace

DWORD DefaultImpersonationLevel() {
    // Reads under the same lock that CoInitializeSecurity writes under.
    std::lock_guard lock(gSecurityMutex);
    return gSecurityImpLevel;
}

IWbemClassObject* NewClassObject(SessionPtr session, ClassPtr cls) {
    return ClassObject::Make(std::move(session), std::move(cls), std::nullopt);
}

IWbemClassObject* NewInstanceObject(SessionPtr session, const Instance& instance) {
    return ClassObject::Make(std::move(session), instance.Class(), instance);
}

IEnumWbemClassObject* NewEnumerator(SessionPtr session, EnumResult result) {
    auto* e = new Enumerator(std::move(session), std::move(result));
    e->AddRef();
    return e;
}

IWbemServices* NewServices(SessionPtr session) {
    auto* s = new Services(std::move(session));
    s->AddRef();
    return s;
}

// Turns forward slashes into backslashes, then splits an optional \\server prefix from the
// namespace. //HOST/root/cimv2 gives server HOST and namespace root\cimv2, root\cimv2 alone gives
// an empty server, and \\HOST with no namespace gives WBEM_E_INVALID_NAMESPACE.
HRESULT ConnectResource(std::string_view resource, SessionPtr& out) {
    std::string r(resource);
    std::replace(r.begin(), r.end(), '/', '\\');
    std::string server;
    std::string_view ns = r;
    if (ns.starts_with("\\\\")) {
        ns.remove_prefix(2);
        auto slash = ns.find('\\');
        server = std::string(ns.substr(0, slash));
        ns = slash == std::string_view::npos ? std::string_view{} : ns.substr(slash + 1);
    }
    if (ns.empty()) return WBEM_E_INVALID_NAMESPACE;
    return Session::Connect(server, ns, out);
}

}  // namespace plat::wmi

namespace win {

// Reaches the blanket through the proxy's IClientSecurity, so an object without that interface
// returns its QueryInterface failure.
HRESULT CoSetProxyBlanket(IUnknown* proxy, DWORD authnSvc, DWORD authzSvc, const char* principal,
                          DWORD authnLevel, DWORD impLevel, void* authInfo, DWORD capabilities) {
    if (!proxy) return E_INVALIDARG;
    ComPtr<IClientSecurity> security;
    if (HRESULT hr = proxy->QueryInterface(IClientSecurity::kIid, security.VoidAddress());
        FAILED(hr))
        return hr;
    return security->SetBlanket(proxy, authnSvc, authzSvc, principal, authnLevel, impLevel,
                                authInfo, capabilities);
}

HRESULT CoQueryProxyBlanket(IUnknown* proxy, DWORD* authnSvc, DWORD* authzSvc,
                            std::string* principal, DWORD* authnLevel, DWORD* impLevel,
                            void** authInfo, DWORD* capabilities) {
    if (!proxy) return E_INVALIDARG;
    ComPtr<IClientSecurity> security;
    if (HRESULT hr = proxy->QueryInterface(IClientSecurity::kIid, security.VoidAddress());
        FAILED(hr))
        return hr;
    return security->QueryBlanket(proxy, authnSvc, authzSvc, principal, authnLevel, impLevel,
                                  authInfo, capabilities);
}

// Only the first call succeeds; later calls get RPC_E_TOO_LATE. Of its arguments only the
// impersonation level is kept, and RPC_C_IMP_LEVEL_DEFAULT leaves the current default.
HRESULT CoInitializeSecurity(void*, LONG, void*, void*, DWORD, DWORD impLevel, void*, DWORD,
                             void*) {
    std::lock_guard lock(plat::wmi::gSecurityMutex);
    if (plat::wmi::gSecuritySet) return RPC_E_TOO_LATE;
    plat::wmi::gSecuritySet = true;
    if (impLevel != RPC_C_IMP_LEVEL_DEFAULT) plat::wmi::gSecurityImpLevel = impLevel;
    return S_OK;
}

}  // namespace win
