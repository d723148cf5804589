/*
 * Simulates a thread's impersonation token for provider code. ClientCall marks the thread as
 * serving a client at a given level, CoImpersonateClient turns that into a token level, and
 * OpenThreadToken and GetTokenInformation report it. All state is thread_local, so requests on
 * different threads do not see each other's levels, and the handles given out are addresses of
 * local chars.
 */
#include "platform/wmi/security.h"

#include "platform/wmi/wbemcli.h"

namespace {

// RPC_C_IMP_LEVEL_* of the client being served, 0 outside a request.
thread_local int tClientLevel = 0;
// SECURITY_IMPERSONATION_LEVEL of the thread's token, -1 when it is not impersonating.
thread_local int tTokenLevel = -1;
// Token handles point here; their value is the thread's.
thread_local char tToken;
char gCurrentThread;

}  // namespace

namespace win {

HRESULT CoImpersonateClient() {
    if (tClientLevel == 0) return RPC_E_CALL_COMPLETE;
    // RPC levels run one above the SECURITY_IMPERSONATION_LEVEL values, so
    // RPC_C_IMP_LEVEL_IMPERSONATE (3) becomes SecurityImpersonation (2).
    tTokenLevel = tClientLevel - 1;
    return S_OK;
}

HRESULT CoRevertToSelf() {
    if (tClientLevel == 0) return RPC_E_CALL_COMPLETE;
    tTokenLevel = -1;
    return S_OK;
}

HANDLE GetCurrentThread() {
    return &gCurrentThread;
}

BOOL OpenThreadToken(HANDLE thread, DWORD, BOOL, HANDLE* token) {
    if (token) *token = nullptr;
    // Only the pseudo handle from GetCurrentThread is accepted.
    if (thread != &gCurrentThread || !token) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_HANDLE));
        return FALSE;
    }
    if (tTokenLevel < 0) {
        SetLastError(static_cast<DWORD>(ERROR_NO_TOKEN));
        return FALSE;
    }
    *token = &tToken;
    return TRUE;
}

BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS infoClass, void* info, DWORD length,
                         DWORD* returned) {
    if (token != &tToken || infoClass != TokenImpersonationLevel || tTokenLevel < 0) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return FALSE;
    }
    // The size is reported even when the buffer is too small, so a caller can ask again with room
    // for it.
    if (returned) *returned = 4;
    if (!info || length < 4) {
        SetLastError(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        return FALSE;
    }
    *static_cast<std::int32_t*>(info) = tTokenLevel;
    return TRUE;
}

}  // namespace win

namespace plat::wmi {

ClientCall::ClientCall(win::DWORD impersonationLevel)
    : previousLevel_(tClientLevel), previousToken_(tTokenLevel) {
    // A level of 0 is treated as identify. The token starts cleared so nothing carries in from an
    // outer call, and the destructor restores both values so ClientCalls nest.
    tClientLevel = static_cast<int>(impersonationLevel == 0 ? win::RPC_C_IMP_LEVEL_IDENTIFY
                                                            : impersonationLevel);
    tTokenLevel = -1;
}

ClientCall::~ClientCall() {
    tClientLevel = previousLevel_;
    tTokenLevel = previousToken_;
}

}  // namespace plat::wmi
