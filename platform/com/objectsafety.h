// IObjectSafety: how a control tells a browser that it may be scripted and initialised.
#pragma once

#include "platform/com/unknown.h"

namespace win {

inline constexpr DWORD INTERFACESAFE_FOR_UNTRUSTED_CALLER = 0x1;
inline constexpr DWORD INTERFACESAFE_FOR_UNTRUSTED_DATA = 0x2;

inline constexpr IID IID_IPersistStorage =
    plat::ConstGuid("{0000010A-0000-0000-C000-000000000046}");
inline constexpr IID IID_IPersistStream = plat::ConstGuid("{00000109-0000-0000-C000-000000000046}");
inline constexpr IID IID_IPersistPropertyBag =
    plat::ConstGuid("{37D84F60-42CB-11CE-8135-00AA004BB851}");

// The interface identifier comes as a pointer, as C callers pass REFIID: a caller may pass null.
struct IObjectSafety : IUnknown {
    static constexpr IID kIid = plat::ConstGuid("{CB5BDC81-93C1-11CF-8F20-00805F2CD064}");

    virtual HRESULT GetInterfaceSafetyOptions(const IID* iid, DWORD* supportedOptions,
                                              DWORD* enabledOptions) = 0;
    virtual HRESULT SetInterfaceSafetyOptions(const IID* iid, DWORD optionSetMask,
                                              DWORD enabledOptions) = 0;

  protected:
    ~IObjectSafety() = default;
};

inline constexpr IID IID_IObjectSafety = IObjectSafety::kIid;

}  // namespace win
