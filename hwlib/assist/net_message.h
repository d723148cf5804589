// A network message from ANSI names and text, through the platform's message send.
#pragma once

#include <cstdint>

#include "platform/base/types.h"

namespace kal::assist {

// Names hold at most 255 characters, the text 1,023; longer ones are refused with
// ERROR_INVALID_PARAMETER rather than cut. A null name is passed on as null.
win::DWORD NetSendMessage(const char* server, std::int32_t serverLength, const char* recipient,
                          std::int32_t recipientLength, const char* sender,
                          std::int32_t senderLength, const char* text);

}  // namespace kal::assist
