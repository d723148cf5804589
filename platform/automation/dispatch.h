// Late-bound dispatch: IDispatch with its names, identifiers and Invoke, dispatch maps declared as
// tables, and the late-bound calls of Visual Basic (by identifier or by name, errors raised).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/typeinfo.h"
#include "platform/automation/variant.h"
#include "platform/automation/vberror.h"
#include "platform/base/winpath.h"
#include "platform/com/unknown.h"

namespace win {

using DISPID = LONG;
using LCID = DWORD;

inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_VALUE = 0;
inline constexpr DISPID DISPID_PROPERTYPUT = -3;
inline constexpr DISPID DISPID_NEWENUM = -4;
inline constexpr DISPID DISPID_ABOUTBOX = -552;

inline constexpr WORD DISPATCH_METHOD = 1;
inline constexpr WORD DISPATCH_PROPERTYGET = 2;
inline constexpr WORD DISPATCH_PROPERTYPUT = 4;
inline constexpr WORD DISPATCH_PROPERTYPUTREF = 8;

inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;

inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = MakeHresult(0x80020001);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeHresult(0x80020003);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = MakeHresult(0x80020004);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = MakeHresult(0x80020005);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = MakeHresult(0x80020006);
inline constexpr HRESULT DISP_E_NONAMEDARGS = MakeHresult(0x80020007);
inline constexpr HRESULT DISP_E_BADVARTYPE = MakeHresult(0x80020008);
inline constexpr HRESULT DISP_E_EXCEPTION = MakeHresult(0x80020009);
inline constexpr HRESULT DISP_E_OVERFLOW = MakeHresult(0x8002000A);
inline constexpr HRESULT DISP_E_BADINDEX = MakeHresult(0x8002000B);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeHresult(0x8002000E);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = MakeHresult(0x8002000F);

// Arguments as Invoke receives them: in reverse order (rgvarg[0] is the last argument); a
// property put names its value DISPID_PROPERTYPUT.
struct DISPPARAMS {
    VARIANTARG* rgvarg = nullptr;
    DISPID* rgdispidNamedArgs = nullptr;
    UINT cArgs = 0;
    UINT cNamedArgs = 0;
};

// What a member that failed with DISP_E_EXCEPTION tells its caller.
struct EXCEPINFO {
    WORD wCode = 0;
    std::string bstrSource;
    std::string bstrDescription;
    SCODE scode = 0;
};

struct IDispatch : IUnknown {
    static constexpr IID kIid = plat::ConstGuid("{00020400-0000-0000-C000-000000000046}");

    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    // The type information of the object's dispatch interface (index 0); DISP_E_BADINDEX when
    // the object has none.
    virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
    // Names compare without regard to case; an unknown name gives DISP_E_UNKNOWNNAME with
    // DISPID_UNKNOWN in its slot. Names are ANSI texts.
    virtual HRESULT GetIDsOfNames(REFIID iid, const char* const* names, UINT count, LCID lcid,
                                  DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) = 0;

  protected:
    ~IDispatch() = default;
};

inline constexpr IID IID_IDispatch = IDispatch::kIid;
inline constexpr IID IID_NULL{};

}  // namespace win

namespace win::vb {

// Late-bound calls as Visual Basic makes them: arguments in their natural order (pass
// Variant::Ref(x) for a by-reference argument, which the callee may write), the result as a value,
// and any failure raised as a vb::Error (ErrorFromHresult, with the member's own number and
// description when it failed with DISP_E_EXCEPTION). A null object raises error 91.
// `flags` is DISPATCH_METHOD, DISPATCH_PROPERTYGET or DISPATCH_PROPERTYPUT; a method call is
// made with DISPATCH_METHOD | DISPATCH_PROPERTYGET as Visual Basic does.
Variant Invoke(IDispatch* object, DISPID id, WORD flags, std::vector<Variant> args = {});
Variant Invoke(IDispatch* object, std::string_view name, WORD flags,
               std::vector<Variant> args = {});
inline Variant Invoke(const ComPtr<IDispatch>& object, DISPID id, WORD flags,
                      std::vector<Variant> args = {}) {
    return Invoke(object.Get(), id, flags, std::move(args));
}
inline Variant Invoke(const ComPtr<IDispatch>& object, std::string_view name, WORD flags,
                      std::vector<Variant> args = {}) {
    return Invoke(object.Get(), name, flags, std::move(args));
}
// The identifier of a member by name (error 438 when the object has none).
DISPID DispIdOf(IDispatch* object, std::string_view name);

// CreateObject(progId): the object's IDispatch, created through the registry of this machine
// (the thread's current machine). Failures raise error 429 "ActiveX component can't create
// object". Needs COM initialised on the thread, as the hosts of the system's code have it.
ComPtr<IDispatch> CreateObject(std::string_view progId);

}  // namespace win::vb

namespace plat {

// A call as a handler sees it: the arguments in natural order, the kind of call, the result.
// A handler reports a failure by throwing vb::Error; the caller receives DISP_E_EXCEPTION with
// its number and description.
class DispCall {
  public:
    DispCall(win::WORD flags, std::vector<win::Variant*> args, win::Variant* result)
        : flags_(flags), args_(std::move(args)), result_(result) {}
    win::WORD Flags() const { return flags_; }
    bool IsPut() const {
        return (flags_ & (win::DISPATCH_PROPERTYPUT | win::DISPATCH_PROPERTYPUTREF)) != 0;
    }
    std::size_t Count() const { return args_.size(); }
    // Argument i, converted to its declared type; for a by-reference argument the caller's slot.
    win::Variant& operator[](std::size_t i) { return *args_.at(i); }
    void Return(win::Variant value) {
        if (result_) *result_ = std::move(value);
    }

  private:
    win::WORD flags_;
    std::vector<win::Variant*> args_;
    win::Variant* result_;
};

// One member of a dispatch map. `params` are the declared types of the arguments in their
// natural order: VT_VARIANT takes any value as it comes, another type converts as Visual
// Basic's conversion functions do (DISP_E_TYPEMISMATCH or DISP_E_OVERFLOW with argErr when it
// cannot), and VT_BYREF | type is a by-reference argument, which the handler reads and writes
// in place. A property entry lists the type of its value; a get passes no arguments, a put one.
template <class T>
struct DispMember {
    using Handler = void (T::*)(DispCall& call);
    win::DISPID id;
    const char* name;
    win::WORD flags;  // DISPATCH_METHOD, or DISPATCH_PROPERTYGET and/or DISPATCH_PROPERTYPUT
    std::vector<win::VARTYPE> params;
    Handler handler;
};

namespace detail {
// The table-driven parts of IDispatch, shared by every dispatch map.
struct DispEntryView {
    win::DISPID id;
    const char* name;
    win::WORD flags;
    const std::vector<win::VARTYPE>* params;
};
win::HRESULT DispGetIDsOfNames(const DispEntryView* entries, std::size_t n,
                               const char* const* names, win::UINT count, win::DISPID* ids);
// Finds the member, checks the kind and the argument count, converts the arguments; then calls
// `run` with the entry's index and the DispCall. Exceptions of the handler become
// DISP_E_EXCEPTION.
using DispRunner = void (*)(void* self, std::size_t index, DispCall& call);
win::HRESULT DispInvoke(const DispEntryView* entries, std::size_t n, void* self, DispRunner run,
                        win::DISPID id, win::WORD flags, win::DISPPARAMS* params,
                        win::VARIANT* result, win::EXCEPINFO* excepInfo, win::UINT* argErr);
// The type information that describes the members (a property's get and put apart), as the type
// library built from the same declarations would.
win::HRESULT DispTypeInfo(const DispEntryView* entries, std::size_t n, win::UINT index,
                          win::ITypeInfo** info);
}  // namespace detail

// A dispatch map: the table of a class's members, answering GetIDsOfNames and Invoke for it.
//
//     static const plat::DispatchMap<Ctrl> kMap{{
//         {9, "GetRegSZValue", DISPATCH_METHOD, {VT_BSTR, VT_BSTR, VT_BSTR, VT_BYREF | VT_I4},
//          &Ctrl::GetRegSZValue},
//     }};
template <class T>
class DispatchMap {
  public:
    DispatchMap(std::initializer_list<DispMember<T>> members) : members_(members) {
        for (const auto& m : members_) views_.push_back({m.id, m.name, m.flags, &m.params});
    }
    // The views point into members_: a copy would point into its original.
    DispatchMap(const DispatchMap&) = delete;
    DispatchMap& operator=(const DispatchMap&) = delete;
    win::HRESULT GetIDsOfNames(const char* const* names, win::UINT count, win::DISPID* ids) const {
        return detail::DispGetIDsOfNames(views_.data(), views_.size(), names, count, ids);
    }
    win::HRESULT TypeInfo(win::UINT index, win::ITypeInfo** info) const {
        return detail::DispTypeInfo(views_.data(), views_.size(), index, info);
    }
    win::HRESULT Invoke(T& self, win::DISPID id, win::WORD flags, win::DISPPARAMS* params,
                        win::VARIANT* result, win::EXCEPINFO* excepInfo, win::UINT* argErr) const {
        struct Ctx {
            T* self;
            const DispatchMap* map;
        } ctx{&self, this};
        return detail::DispInvoke(
            views_.data(), views_.size(), &ctx,
            [](void* c, std::size_t i, DispCall& call) {
                auto* x = static_cast<Ctx*>(c);
                (x->self->*(x->map->members_[i].handler))(call);
            },
            id, flags, params, result, excepInfo, argErr);
    }

  private:
    std::vector<DispMember<T>> members_;
    std::vector<detail::DispEntryView> views_;
};

// An automation object whose IDispatch is answered from `Derived::DispMap()`, a function that
// returns a reference to its static DispatchMap<Derived>. `Interfaces...` are further
// interfaces (a dual interface derived from IDispatch goes first, before IDispatch itself is
// answered).
template <class Derived, class... Interfaces>
class Dispatchable : public ComObject<win::IDispatch, Interfaces...> {
  public:
    win::HRESULT GetTypeInfoCount(win::UINT* count) override {
        if (!count) return win::E_POINTER;
        *count = 1;
        return win::S_OK;
    }
    win::HRESULT GetTypeInfo(win::UINT index, win::LCID, win::ITypeInfo** info) override {
        return Derived::DispMap().TypeInfo(index, info);
    }
    win::HRESULT GetIDsOfNames(win::REFIID, const char* const* names, win::UINT count, win::LCID,
                               win::DISPID* ids) override {
        return Derived::DispMap().GetIDsOfNames(names, count, ids);
    }
    win::HRESULT Invoke(win::DISPID id, win::REFIID, win::LCID, win::WORD flags,
                        win::DISPPARAMS* params, win::VARIANT* result, win::EXCEPINFO* excepInfo,
                        win::UINT* argErr) override {
        return Derived::DispMap().Invoke(static_cast<Derived&>(*this), id, flags, params, result,
                                         excepInfo, argErr);
    }
};

}  // namespace plat
