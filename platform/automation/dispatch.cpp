/*
 * Serves IDispatch from a table of members and makes late-bound calls through it.
 * DispGetIDsOfNames and DispInvoke work on DispEntryView arrays: DispInvoke finds the entry by id,
 * settles the kind of call, checks named arguments and count, converts each argument from the
 * reversed rgvarg into natural order, then runs the handler and turns its exceptions into
 * HRESULTs. On the calling side, Invoke builds the reversed DISPPARAMS and turns any failure back
 * into a vb::Error, DispIdOf resolves a name, and CreateObject makes an object from a ProgID.
 */
#include "platform/automation/dispatch.h"

#include "platform/automation/vb.h"
#include "platform/com/com.h"

namespace plat::detail {
namespace {

using namespace win;

// The argument converted to a declared type, as the conversion functions convert.
Variant Converted(const Variant& value, VARTYPE type) {
    // Deref comes first, so a by-reference value is converted from what it points to.
    const Variant& v = value.Deref();
    switch (type) {
        case VT_VARIANT:
            return v;
        case VT_I2:
            return Variant(vb::CInt(v));
        case VT_I4:
            return Variant(vb::CLng(v));
        case VT_UI1:
            return Variant(vb::CByte(v));
        case VT_R4:
            return Variant(vb::CSng(v));
        case VT_R8:
            return Variant(vb::CDbl(v));
        case VT_BOOL:
            return Variant(vb::CBool(v));
        case VT_BSTR:
            return Variant(vb::CStr(v));
        case VT_DATE:
            // A date passes unchanged; anything else becomes Variant::Date of its CDbl value.
            if (v.Type() == VT_DATE) return v;
            return Variant::Date(vb::CDbl(v));
        case VT_DISPATCH:
            if (v.Type() == VT_DISPATCH) return v;
            return Variant(v.AsDispatch());
        case VT_UNKNOWN:
            return Variant(v.AsUnknown());
        default:
            // An array passes unchanged only when an array type is declared; every other case
            // raises type mismatch, which DispInvoke reports as DISP_E_TYPEMISMATCH.
            if ((type & VT_ARRAY) && v.IsArray()) return v;
            vb::Raise(vb::vbErrTypeMismatch);
    }
}

HRESULT ConversionFailure(const vb::Error& e) {
    // Only overflow keeps its own HRESULT, so CInt of 40000 gives DISP_E_OVERFLOW; every other
    // conversion error reports a type mismatch.
    return e.Number() == vb::vbErrOverflow ? DISP_E_OVERFLOW : DISP_E_TYPEMISMATCH;
}

void Fill(EXCEPINFO* info, const vb::Error& e) {
    // EXCEPINFO is optional; when it is given, wCode stays 0 so the caller reads the error from
    // scode.
    if (!info) return;
    *info = {};
    info->scode = vb::HresultFromError(e.Number());
    info->bstrDescription = e.Description();
    info->bstrSource = e.Source();
}

}  // namespace

HRESULT DispGetIDsOfNames(const DispEntryView* entries, std::size_t n, const char* const* names,
                          UINT count, DISPID* ids) {
    // With count 0 no pointer is read, so null arrays are accepted and S_OK is returned.
    if (count > 0 && (!names || !ids)) return E_POINTER;
    HRESULT hr = S_OK;
    for (UINT k = 0; k < count; ++k) {
        ids[k] = DISPID_UNKNOWN;
        // Only the member's own name is looked up; named arguments are not supported.
        if (k > 0) {
            hr = DISP_E_UNKNOWNNAME;
            continue;
        }
        bool found = false;
        for (std::size_t i = 0; i < n && !found; ++i) {
            // A null name matches nothing; the first entry whose name matches wins.
            if (names[k] && EqualsNoCase(entries[i].name, names[k])) {
                ids[k] = entries[i].id;
                found = true;
            }
        }
        // Every slot is still written, so an unknown first name leaves DISPID_UNKNOWN and the call
        // returns DISP_E_UNKNOWNNAME.
        if (!found) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT DispInvoke(const DispEntryView* entries, std::size_t n, void* self, DispRunner run,
                   DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo,
                   UINT* argErr) {
    std::size_t index = n;
    // There is no break, so if two entries share an id the last one is used.
    for (std::size_t i = 0; i < n; ++i)
        if (entries[i].id == id) index = i;
    if (index == n) return DISP_E_MEMBERNOTFOUND;
    const DispEntryView& e = entries[index];

    constexpr WORD kPut = DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF;
    WORD kind = 0;
    // Put is tried first, then method, then get; a get on a method-only entry runs the method, so
    // a call flagged DISPATCH_METHOD | DISPATCH_PROPERTYGET reaches either kind. A PUTREF request
    // is served by the entry's put.
    if ((flags & kPut) && (e.flags & DISPATCH_PROPERTYPUT))
        kind = DISPATCH_PROPERTYPUT;
    else if ((flags & DISPATCH_METHOD) && (e.flags & DISPATCH_METHOD))
        kind = DISPATCH_METHOD;
    else if ((flags & DISPATCH_PROPERTYGET) && (e.flags & DISPATCH_PROPERTYGET))
        kind = DISPATCH_PROPERTYGET;
    else if ((flags & DISPATCH_PROPERTYGET) && (e.flags & DISPATCH_METHOD))
        kind = DISPATCH_METHOD;
    if (kind == 0) return DISP_E_MEMBERNOTFOUND;

    DISPPARAMS none;
    // A null params behaves as a call with no arguments.
    if (!params) params = &none;
    if (params->cArgs > 0 && !params->rgvarg) return E_POINTER;
    if (kind == DISPATCH_PROPERTYPUT) {
        // A put may carry its value unnamed or named DISPID_PROPERTYPUT and nothing else; other
        // kinds take no named arguments.
        if (params->cNamedArgs > 1 ||
            (params->cNamedArgs == 1 && params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT))
            return DISP_E_NONAMEDARGS;
    } else if (params->cNamedArgs != 0) {
        return DISP_E_NONAMEDARGS;
    }

    const auto& types = *e.params;
    // A method takes one argument per declared type, a put exactly its value, a get none; a wrong
    // count fails before any conversion.
    std::size_t expected = kind == DISPATCH_METHOD        ? types.size()
                           : kind == DISPATCH_PROPERTYPUT ? 1
                                                          : 0;
    if (params->cArgs != expected) return DISP_E_BADPARAMCOUNT;

    // temps is sized once up front because args keeps pointers into it, and any later growth would
    // leave them dangling.
    std::vector<Variant> temps(expected);
    std::vector<Variant*> args(expected);
    for (std::size_t i = 0; i < expected; ++i) {
        // rgvarg is reversed: with three arguments, i = 0 reads slot 2. argErr reports that rgvarg
        // slot, not i.
        UINT slot = static_cast<UINT>(expected - 1 - i);
        Variant& given = params->rgvarg[slot];
        // An entry without declared types takes any value; a put converts to the first listed
        // type, the type of its value.
        VARTYPE declared = types.empty() ? VT_VARIANT : types[kind == DISPATCH_PROPERTYPUT ? 0 : i];
        try {
            if (declared & VT_BYREF) {
                VARTYPE base = declared & ~VT_BYREF;
                // A value passed where a reference is declared works on a copy, as Visual
                // Basic passes a temporary for an expression.
                Variant& target = given.IsByRef() ? given.Deref() : (temps[i] = given.Deref());
                // Converting in place here changes the caller's own variable when it was passed by
                // reference.
                if (base != VT_VARIANT && target.Type() != base) target = Converted(target, base);
                args[i] = &target;
            } else {
                temps[i] = Converted(given, declared);
                args[i] = &temps[i];
            }
        } catch (const vb::Error& err) {
            if (argErr) *argErr = slot;
            return ConversionFailure(err);
        }
    }

    // The result starts Empty, so a handler that never calls Return yields Empty.
    if (result) *result = Variant();
    DispCall call(kind, std::move(args), result);
    try {
        run(self, index, call);
    } catch (const vb::Error& err) {
        Fill(excepInfo, err);
        return DISP_E_EXCEPTION;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (const std::exception& other) {
        // No C++ exception may cross the interface: any other failure of a member reaches
        // its caller as an automation error.
        Fill(excepInfo, vb::Error(vb::vbErrAutomation, other.what()));
        return DISP_E_EXCEPTION;
    }
    return S_OK;
}

}  // namespace plat::detail

namespace win::vb {

Variant Invoke(IDispatch* object, DISPID id, WORD flags, std::vector<Variant> args) {
    if (!object) Raise(vbErrObjectNotSet);
    // Invoke receives arguments last first, so the natural order is reversed here; reversed and
    // putId stay alive through the call because params points into them.
    std::vector<Variant> reversed(args.rbegin(), args.rend());
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS params;
    params.rgvarg = reversed.data();
    params.cArgs = static_cast<UINT>(reversed.size());
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        params.rgdispidNamedArgs = &putId;
        params.cNamedArgs = 1;
    }
    // A method call also asks for a get, so a member exposed only as a property can still be
    // called like a method.
    if (flags & DISPATCH_METHOD) flags |= DISPATCH_PROPERTYGET;
    Variant result;
    EXCEPINFO info;
    UINT argErr = 0;
    HRESULT hr =
        object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &result, &info, &argErr);
    if (hr == DISP_E_EXCEPTION) {
        // A member that reports only wCode is raised with that number; otherwise scode is used,
        // with E_FAIL when the member set neither.
        if (info.scode == 0 && info.wCode != 0)
            throw Error(info.wCode, info.bstrDescription, info.bstrSource);
        throw ErrorFromHresult(info.scode ? info.scode : E_FAIL, info.bstrDescription,
                               info.bstrSource);
    }
    if (FAILED(hr)) throw ErrorFromHresult(hr);
    return result;
}

DISPID DispIdOf(IDispatch* object, std::string_view name) {
    if (!object) Raise(vbErrObjectNotSet);
    std::string text(name);
    const char* names[] = {text.c_str()};
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    // An unknown name is reported as member not found, so the raised error is the same one a
    // missing member gives.
    if (FAILED(hr)) throw ErrorFromHresult(hr == DISP_E_UNKNOWNNAME ? DISP_E_MEMBERNOTFOUND : hr);
    return id;
}

Variant Invoke(IDispatch* object, std::string_view name, WORD flags, std::vector<Variant> args) {
    return Invoke(object, DispIdOf(object, name), flags, std::move(args));
}

ComPtr<IDispatch> CreateObject(std::string_view progId) {
    std::string text(progId);
    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(text.c_str(), &clsid);
    ComPtr<IDispatch> object;
    // Creation is tried only when the ProgID resolves; either failure ends in the same raised
    // error, and the HRESULT is dropped.
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                              IID_IDispatch, object.VoidAddress());
    if (FAILED(hr)) Raise(vbErrCantCreateObject);
    return object;
}

}  // namespace win::vb
