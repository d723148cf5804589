// WMI's status codes, flags and the security constants its clients pass, with Windows' numbers.
#pragma once

#include "platform/base/errors.h"
#include "platform/base/types.h"

namespace win {

inline constexpr HRESULT WBEM_S_NO_ERROR = 0;
inline constexpr HRESULT WBEM_S_FALSE = 1;
inline constexpr HRESULT WBEM_S_INITIALIZED = 0;
inline constexpr HRESULT WBEM_S_TIMEDOUT = 0x40004;
inline constexpr HRESULT WBEM_S_NO_MORE_DATA = 0x40005;
inline constexpr HRESULT WBEM_E_FAILED = MakeHresult(0x80041001);
inline constexpr HRESULT WBEM_E_NOT_FOUND = MakeHresult(0x80041002);
inline constexpr HRESULT WBEM_E_ACCESS_DENIED = MakeHresult(0x80041003);
inline constexpr HRESULT WBEM_E_PROVIDER_FAILURE = MakeHresult(0x80041004);
inline constexpr HRESULT WBEM_E_TYPE_MISMATCH = MakeHresult(0x80041005);
inline constexpr HRESULT WBEM_E_OUT_OF_MEMORY = MakeHresult(0x80041006);
inline constexpr HRESULT WBEM_E_INVALID_PARAMETER = MakeHresult(0x80041008);
inline constexpr HRESULT WBEM_E_NOT_SUPPORTED = MakeHresult(0x8004100C);
inline constexpr HRESULT WBEM_E_INVALID_NAMESPACE = MakeHresult(0x8004100E);
inline constexpr HRESULT WBEM_E_INVALID_OBJECT = MakeHresult(0x8004100F);
inline constexpr HRESULT WBEM_E_INVALID_CLASS = MakeHresult(0x80041010);
inline constexpr HRESULT WBEM_E_PROVIDER_NOT_FOUND = MakeHresult(0x80041011);
inline constexpr HRESULT WBEM_E_INVALID_PROVIDER_REGISTRATION = MakeHresult(0x80041012);
inline constexpr HRESULT WBEM_E_PROVIDER_LOAD_FAILURE = MakeHresult(0x80041013);
inline constexpr HRESULT WBEM_E_INVALID_OPERATION = MakeHresult(0x80041016);
inline constexpr HRESULT WBEM_E_INVALID_QUERY = MakeHresult(0x80041017);
inline constexpr HRESULT WBEM_E_INVALID_QUERY_TYPE = MakeHresult(0x80041018);
inline constexpr HRESULT WBEM_E_ALREADY_EXISTS = MakeHresult(0x80041019);
inline constexpr HRESULT WBEM_E_UNEXPECTED = MakeHresult(0x8004101D);
inline constexpr HRESULT WBEM_E_INVALID_SYNTAX = MakeHresult(0x80041021);
inline constexpr HRESULT WBEM_E_PROVIDER_NOT_CAPABLE = MakeHresult(0x80041024);
inline constexpr HRESULT WBEM_E_INVALID_METHOD = MakeHresult(0x8004102E);
inline constexpr HRESULT WBEM_E_INVALID_METHOD_PARAMETERS = MakeHresult(0x8004102F);
inline constexpr HRESULT WBEM_E_INVALID_OBJECT_PATH = MakeHresult(0x8004103A);
// A moniker that is not one.
inline constexpr HRESULT MK_E_SYNTAX = MakeHresult(0x800401E4);
// The RPC failure a client sees for a machine it cannot reach.
inline constexpr HRESULT HRESULT_RPC_S_SERVER_UNAVAILABLE = MakeHresult(0x800706BA);

inline constexpr LONG WBEM_STATUS_COMPLETE = 0;
inline constexpr LONG WBEM_INFINITE = -1;
inline constexpr LONG WBEM_NO_WAIT = 0;
inline constexpr LONG WBEM_FLAG_RETURN_IMMEDIATELY = 0x10;
inline constexpr LONG WBEM_FLAG_FORWARD_ONLY = 0x20;
inline constexpr LONG WBEM_FLAG_USE_AMENDED_QUALIFIERS = 0x20000;

inline constexpr DWORD RPC_C_AUTHN_NONE = 0;
inline constexpr DWORD RPC_C_AUTHN_WINNT = 10;
inline constexpr DWORD RPC_C_AUTHN_DEFAULT = 0xFFFFFFFF;
inline constexpr DWORD RPC_C_AUTHZ_NONE = 0;
inline constexpr DWORD RPC_C_AUTHZ_DEFAULT = 0xFFFFFFFF;
inline constexpr DWORD RPC_C_AUTHN_LEVEL_DEFAULT = 0;
inline constexpr DWORD RPC_C_AUTHN_LEVEL_NONE = 1;
inline constexpr DWORD RPC_C_AUTHN_LEVEL_CONNECT = 2;
inline constexpr DWORD RPC_C_AUTHN_LEVEL_CALL = 3;
inline constexpr DWORD RPC_C_AUTHN_LEVEL_PKT = 4;
inline constexpr DWORD RPC_C_AUTHN_LEVEL_PKT_INTEGRITY = 5;
inline constexpr DWORD RPC_C_AUTHN_LEVEL_PKT_PRIVACY = 6;
inline constexpr DWORD RPC_C_IMP_LEVEL_DEFAULT = 0;
inline constexpr DWORD RPC_C_IMP_LEVEL_ANONYMOUS = 1;
inline constexpr DWORD RPC_C_IMP_LEVEL_IDENTIFY = 2;
inline constexpr DWORD RPC_C_IMP_LEVEL_IMPERSONATE = 3;
inline constexpr DWORD RPC_C_IMP_LEVEL_DELEGATE = 4;
inline constexpr DWORD EOAC_NONE = 0;
inline constexpr DWORD EOAC_SECURE_REFS = 0x2;
inline constexpr DWORD EOAC_DYNAMIC_CLOAKING = 0x40;

}  // namespace win
