// WMI's scripting face as Visual Basic code uses it: GetObject("winmgmts://M/root/cimv2"),
// ExecQuery, For Each over the result (as often as wanted), properties read and written by name,
// Put_ and ExecMethod_. Failures are Visual Basic errors whose number is WMI's HRESULT
// (&H80041003 for a refused write).
#pragma once

#include <functional>
#include <string_view>

#include "platform/automation/dispatch.h"

namespace win {

// The enumerator behind For Each (a collection's _NewEnum, DISPID_NEWENUM).
struct IEnumVARIANT : IUnknown {
    static constexpr IID kIid = plat::ConstGuid("{00020404-0000-0000-C000-000000000046}");

    // S_OK when `count` items came, S_FALSE when fewer (the end); a failure as it is.
    virtual HRESULT Next(ULONG count, VARIANT* items, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumVARIANT** copy) = 0;

  protected:
    ~IEnumVARIANT() = default;
};

}  // namespace win

namespace plat::wmi {

// Binds a "winmgmts:" moniker: "winmgmts:", "winmgmts://./root/cimv2",
// "winmgmts:\\NAME\root\cimv2", "winmgmts:{impersonationLevel=impersonate}!//NAME/root/cimv2"
// give the namespace (an SWbemServices); a trailing ":Class.Key='v'" or ":Class='v'" gives that
// object (an SWbemObject). "." and an empty machine are this machine.
win::HRESULT BindMoniker(std::string_view moniker, win::ComPtr<win::IDispatch>& out);
// Visual Basic's GetObject for such a moniker: the object, or a raised vb::Error.
win::ComPtr<win::IDispatch> GetObject(std::string_view moniker);

// For Each item of a collection (through its _NewEnum); a failure to start or to fetch the next
// item is raised as a vb::Error after the items already given.
void ForEach(win::IDispatch* collection, const std::function<void(win::Variant& item)>& body);

}  // namespace plat::wmi
