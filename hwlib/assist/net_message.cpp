#include "hwlib/assist/net_message.h"

#include <cstring>
#include <optional>
#include <string>

#include "platform/base/codepage.h"
#include "platform/system/network_message.h"

namespace kal::assist {

using namespace win;

namespace {

constexpr std::size_t kNameRoom = 256;
constexpr std::size_t kTextRoom = 1024;

// The source text: `length` bytes, or up to its terminator for -1.
std::optional<std::string_view> Source(const char* text, std::int32_t length) {
    if (length == -1) return std::string_view(text);
    if (length < 0) return std::nullopt;
    return std::string_view(text, static_cast<std::size_t>(length));
}

// Converts into a zero-filled buffer of `room` UTF-16 characters; no result when the text
// would not leave room for its terminator.
bool Convert(std::string_view ansi, std::u16string& buffer, std::size_t room) {
    std::u16string wide = AnsiToWide(ansi);
    buffer.assign(room, u'\0');
    if (wide.size() >= room) return false;
    std::memcpy(buffer.data(), wide.data(), wide.size() * sizeof(WCHAR));
    return true;
}

}  // namespace

DWORD NetSendMessage(const char* server, std::int32_t serverLength, const char* recipient,
                     std::int32_t recipientLength, const char* sender, std::int32_t senderLength,
                     const char* text) {
    struct Name {
        const char* text;
        std::int32_t length;
        std::u16string wide;
    } names[] = {
        {server, serverLength, {}}, {recipient, recipientLength, {}}, {sender, senderLength, {}}};
    for (Name& n : names) {
        if (!n.text) continue;
        auto source = Source(n.text, n.length);
        if (!source || !Convert(*source, n.wide, kNameRoom)) return ERROR_INVALID_PARAMETER;
    }
    std::u16string body(kTextRoom, u'\0');
    if (text && !Convert(text, body, kTextRoom)) return ERROR_INVALID_PARAMETER;
    auto pointer = [](const Name& n) { return n.text ? n.wide.c_str() : nullptr; };
    // The whole buffer goes: the text followed by zero characters.
    return NetMessageBufferSend(pointer(names[0]), pointer(names[1]), pointer(names[2]),
                                reinterpret_cast<const BYTE*>(body.data()),
                                static_cast<DWORD>(kTextRoom * sizeof(WCHAR)));
}

}  // namespace kal::assist
