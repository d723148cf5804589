// Network messages between the machines of the network, as the messenger service sends them.
#pragma once

#include "platform/base/errors.h"
#include "platform/base/types.h"

namespace win {

using NET_API_STATUS = DWORD;
inline constexpr NET_API_STATUS NERR_Success = 0;
// The recipient is not a name the network knows (or its machine cannot be reached).
inline constexpr NET_API_STATUS NERR_NameNotFound = 2273;

// Sends `buffer` (UTF-16 text of `size` bytes, ending at its first zero character) from the
// machine `server` (null or "": this machine) to the machine `recipient`, signed `sender` (null:
// the sending machine's name). The receiving machine records it in its journal ("message",
// "SENDER -> RECIPIENT | text"). An unknown server gives ERROR_BAD_NETPATH, an unreachable one
// RPC_S_SERVER_UNAVAILABLE; an unknown or unreachable recipient NERR_NameNotFound; a missing
// recipient or text ERROR_INVALID_PARAMETER.
NET_API_STATUS NetMessageBufferSend(const WCHAR* server, const WCHAR* recipient,
                                    const WCHAR* sender, const BYTE* buffer, DWORD size);

}  // namespace win
