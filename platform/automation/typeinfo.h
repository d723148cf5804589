// Type information as a dispatch interface describes itself: its members with their kinds and
// argument types. Names are ANSI texts, as everywhere in the platform's automation.
#pragma once

#include <string>

#include "platform/automation/variant.h"
#include "platform/com/unknown.h"

namespace win {

using MEMBERID = LONG;
inline constexpr MEMBERID MEMBERID_NIL = -1;

inline constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = MakeHresult(0x8002802B);

enum TYPEKIND {
    TKIND_ENUM,
    TKIND_RECORD,
    TKIND_MODULE,
    TKIND_INTERFACE,
    TKIND_DISPATCH,
    TKIND_COCLASS,
    TKIND_ALIAS,
    TKIND_UNION
};
enum FUNCKIND { FUNC_VIRTUAL, FUNC_PUREVIRTUAL, FUNC_NONVIRTUAL, FUNC_STATIC, FUNC_DISPATCH };
enum INVOKEKIND {
    INVOKE_FUNC = 1,
    INVOKE_PROPERTYGET = 2,
    INVOKE_PROPERTYPUT = 4,
    INVOKE_PROPERTYPUTREF = 8
};

struct TYPEDESC {
    VARTYPE vt = VT_EMPTY;
};
struct ELEMDESC {
    TYPEDESC tdesc;
};

// A dispatch member: a property with a get and a put has one description for each.
struct FUNCDESC {
    MEMBERID memid = MEMBERID_NIL;
    ELEMDESC* lprgelemdescParam = nullptr;  // cParams entries
    FUNCKIND funckind = FUNC_DISPATCH;
    INVOKEKIND invkind = INVOKE_FUNC;
    SHORT cParams = 0;
    SHORT cParamsOpt = 0;
    ELEMDESC elemdescFunc;  // the result
};

struct TYPEATTR {
    GUID guid{};
    TYPEKIND typekind = TKIND_DISPATCH;
    WORD cFuncs = 0;
    WORD cVars = 0;
};

struct ITypeInfo : IUnknown {
    static constexpr IID kIid = plat::ConstGuid("{00020401-0000-0000-C000-000000000046}");

    // The structures stay the type information's until they are released.
    virtual HRESULT GetTypeAttr(TYPEATTR** attr) = 0;
    virtual HRESULT GetFuncDesc(UINT index, FUNCDESC** desc) = 0;
    // The member's name (a method's argument names would follow; this type information keeps
    // none). TYPE_E_ELEMENTNOTFOUND for an unknown member.
    virtual HRESULT GetNames(MEMBERID id, std::string* names, UINT maxNames, UINT* count) = 0;
    virtual void ReleaseTypeAttr(TYPEATTR* attr) = 0;
    virtual void ReleaseFuncDesc(FUNCDESC* desc) = 0;

  protected:
    ~ITypeInfo() = default;
};

inline constexpr IID IID_ITypeInfo = ITypeInfo::kIid;

}  // namespace win
