// Client impersonation on the provider side: a provider's request runs as the client that made
// it, at the impersonation level of the client's proxy, and can ask its thread's token for it.
#pragma once

#include "platform/base/types.h"
#include "platform/system/system.h"

namespace win {

inline constexpr LONG ERROR_NO_TOKEN = 1008;
inline constexpr LONG ERROR_NO_IMPERSONATION_TOKEN = 1309;

inline constexpr DWORD TOKEN_QUERY = 0x0008;

enum TOKEN_INFORMATION_CLASS { TokenUser = 1, TokenImpersonationLevel = 9 };
enum SECURITY_IMPERSONATION_LEVEL {
    SecurityAnonymous = 0,
    SecurityIdentification = 1,
    SecurityImpersonation = 2,
    SecurityDelegation = 3,
};

// The pseudo handle of the calling thread.
HANDLE GetCurrentThread();
// The thread's impersonation token: fails with ERROR_NO_TOKEN when the thread is not
// impersonating. The token needs no closing here (CloseHandle may be called on it).
BOOL OpenThreadToken(HANDLE thread, DWORD access, BOOL openAsSelf, HANDLE* token);
// TokenImpersonationLevel only: a SECURITY_IMPERSONATION_LEVEL in 4 bytes.
BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS infoClass, void* info, DWORD length,
                         DWORD* returned);

}  // namespace win

namespace plat::wmi {

// The WMI request the thread serves for a client whose proxy has `impersonationLevel`
// (RPC_C_IMP_LEVEL_*); CoImpersonateClient works inside it. Ends any impersonation left over.
class ClientCall {
  public:
    explicit ClientCall(win::DWORD impersonationLevel);
    ~ClientCall();
    ClientCall(const ClientCall&) = delete;
    ClientCall& operator=(const ClientCall&) = delete;

  private:
    int previousLevel_;
    int previousToken_;
};

}  // namespace plat::wmi
