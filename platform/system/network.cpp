/*
 * Serves WNetOpenEnum, WNetEnumResource and WNetCloseEnum over a handle to an Enumeration. Opening
 * copies the matching machine names into the Enumeration at once, so later changes to the network
 * do not appear in it. Enumerating hands out names from next onward in successive calls. Closing
 * releases the handle, and each call first checks that the handle refers to an Enumeration.
 */
#include "platform/system/network.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/base/winpath.h"
#include "platform/machine/machine.h"

namespace win {
namespace {

constexpr const char* kProvider = "Microsoft Windows Network";

// A snapshot of the browse list taken when the enumeration was opened.
struct Enumeration : plat::KernelObject {
    std::vector<std::string> names;
    // Index of the first name not yet given; it equals names.size() once every name is out.
    std::size_t next = 0;
};

// One record and its three texts (remote name, empty comment, provider).
std::size_t EntrySize(const std::string& name) {
    // For '\\SRV' this is sizeof(NETRESOURCE) + 6 + 1 + 26, counting each text's terminator.
    return sizeof(NETRESOURCE) + name.size() + 1 + 1 + std::strlen(kProvider) + 1;
}

// Null for an unknown handle or one whose object is not an Enumeration, so other kernel objects
// give ERROR_INVALID_HANDLE.
std::shared_ptr<Enumeration> EnumerationOf(HANDLE handle) {
    return std::dynamic_pointer_cast<Enumeration>(plat::HandleObject(handle));
}

}  // namespace

DWORD WNetOpenEnum(DWORD scope, DWORD, DWORD usage, const NETRESOURCE* container,
                   HANDLE* enumeration) {
    if (!enumeration) return static_cast<DWORD>(ERROR_INVALID_PARAMETER);
    if (scope != RESOURCE_GLOBALNET) return static_cast<DWORD>(ERROR_NOT_SUPPORTED);
    // The type argument is ignored, and the container's name is the domain to match.
    if (!container || !container->lpRemoteName || !*container->lpRemoteName)
        return ERROR_NOT_CONTAINER;
    plat::MachinePtr self = plat::ThisMachine();
    if (!self) return ERROR_NO_NETWORK;
    auto browser = self->Setting("network", "browser");
    if (browser && EqualsNoCase(*browser, "off")) return ERROR_NO_NETWORK;
    auto list = std::make_shared<Enumeration>();
    // Machines are containers of their shares: a request for connectable resources only lists none.
    if (usage == 0 || (usage & RESOURCEUSAGE_CONTAINER)) {
        // Domains match without regard to case. Any other usage leaves names empty, but the
        // enumeration is still valid.
        for (const auto& m : plat::NetworkMachines())
            if (EqualsNoCase(m->Domain(), container->lpRemoteName) && !m->Flag("network", "hidden"))
                list->names.push_back("\\\\" + m->ComputerName());
    }
    *enumeration = plat::AddHandle(std::move(list));
    return NO_ERROR;
}

DWORD WNetEnumResource(HANDLE enumeration, DWORD* count, void* buffer, DWORD* bufferSize) {
    auto list = EnumerationOf(enumeration);
    if (!list) return static_cast<DWORD>(ERROR_INVALID_HANDLE);
    // A zero *count is refused. A null buffer is accepted only with *bufferSize 0, which then
    // reports the size the next entry needs.
    if (!count || !bufferSize || *count == 0 || (!buffer && *bufferSize))
        return static_cast<DWORD>(ERROR_INVALID_PARAMETER);
    // This is checked before any sizing, so an exhausted enumeration reports ERROR_NO_MORE_ITEMS
    // even with a zero-size buffer.
    if (list->next == list->names.size()) return static_cast<DWORD>(ERROR_NO_MORE_ITEMS);
    auto* bytes = static_cast<char*>(buffer);
    std::size_t records = 0,
                texts = *bufferSize;  // records grow from the front, texts from the back
    DWORD given = 0;
    while (given < *count && list->next < list->names.size()) {
        const std::string& name = list->names[list->next];
        // An entry is taken only if its record and texts fit in the gap between the record end and
        // the text start, so records and texts never overlap.
        if (records + EntrySize(name) > texts) break;
        auto place = [&](const char* text) {
            std::size_t n = std::strlen(text) + 1;
            texts -= n;
            std::memcpy(bytes + texts, text, n);
            return bytes + texts;
        };
        NETRESOURCE r{};
        r.dwScope = RESOURCE_GLOBALNET;
        r.dwType = RESOURCETYPE_ANY;
        r.dwDisplayType = RESOURCEDISPLAYTYPE_SERVER;
        r.dwUsage = RESOURCEUSAGE_CONTAINER;
        r.lpRemoteName = place(name.c_str());
        r.lpComment = place("");
        r.lpProvider = place(kProvider);
        std::memcpy(bytes + records, &r, sizeof r);
        records += sizeof r;
        ++given;
        ++list->next;
    }
    // Only a call where no entry fits fails. A partial batch returns NO_ERROR with a smaller
    // *count, and the rest comes on later calls.
    if (given == 0) {
        *bufferSize = static_cast<DWORD>(EntrySize(list->names[list->next]));
        return static_cast<DWORD>(ERROR_MORE_DATA);
    }
    *count = given;
    return NO_ERROR;
}

DWORD WNetCloseEnum(HANDLE enumeration) {
    if (!EnumerationOf(enumeration)) return static_cast<DWORD>(ERROR_INVALID_HANDLE);
    CloseHandle(enumeration);
    return NO_ERROR;
}

}  // namespace win
