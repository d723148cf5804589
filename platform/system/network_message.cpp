/*
 * Delivers a text from one machine of the network to another by recording it in the receiving
 * machine's journal, after resolving the sending and receiving machines by name.
 */
#include "platform/system/network_message.h"

#include <cstring>
#include <string>

#include "platform/base/codepage.h"
#include "platform/machine/machine.h"

namespace win {

namespace {

// Strips any number of leading backslashes, so '\\PC' and 'PC' name the same machine; null gives
// an empty name.
std::u16string_view Name(const WCHAR* text) {
    if (!text) return {};
    std::u16string_view name(text);
    while (name.starts_with(u'\\')) name.remove_prefix(1);
    return name;
}

}  // namespace

NET_API_STATUS NetMessageBufferSend(const WCHAR* server, const WCHAR* recipient,
                                    const WCHAR* sender, const BYTE* buffer, DWORD size) {
    if (!recipient || Name(recipient).empty() || (!buffer && size)) return ERROR_INVALID_PARAMETER;
    plat::MachinePtr from = plat::ThisMachine();
    if (!from) return ERROR_BAD_NETPATH;
    // A named server takes this machine's place as the sender, and it must exist and be reachable.
    if (!Name(server).empty()) {
        from = plat::FindMachine(WideToUtf8(Name(server)));
        if (!from) return ERROR_BAD_NETPATH;
        if (from->Unreachable()) return RPC_S_SERVER_UNAVAILABLE;
    }
    plat::MachinePtr to;
    {
        // The recipient is looked up from the sending machine, on its network.
        plat::MachineScope scope(from);
        to = plat::FindMachine(WideToUtf8(Name(recipient)));
    }
    if (!to || to->Unreachable()) return NERR_NameNotFound;

    // An odd trailing byte is dropped, so size 7 gives three characters. The text is then cut at
    // its first zero character.
    std::u16string text(size / sizeof(WCHAR), u'\0');
    if (!text.empty()) std::memcpy(text.data(), buffer, text.size() * sizeof(WCHAR));
    text.resize(std::u16string_view(text.c_str()).size());
    // Without a sender, the message is signed with the sending machine's computer name, which is
    // the server's when one was named.
    std::string signedBy = sender ? WideToUtf8(sender) : from->ComputerName();
    to->Record("message",
               signedBy + " -> " + WideToUtf8(Name(recipient)) + " | " + WideToUtf8(text));
    return NERR_Success;
}

}  // namespace win
