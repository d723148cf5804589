// Network resource enumeration: the browse list of a domain or workgroup. The list holds the
// machines of this machine's network whose identity names that domain, as "\\NAME", sorted by
// name; a machine with [network] hidden = yes keeps itself out of it. A machine whose
// [network] browser = off cannot read the browse list (WNetOpenEnum: ERROR_NO_NETWORK).
#pragma once

#include "platform/base/errors.h"
#include "platform/base/types.h"
#include "platform/system/system.h"

namespace win {

inline constexpr DWORD NO_ERROR = 0;
inline constexpr DWORD ERROR_NOT_CONTAINER = 1207;
inline constexpr DWORD ERROR_NO_NETWORK = 1222;

inline constexpr DWORD RESOURCE_CONNECTED = 1;
inline constexpr DWORD RESOURCE_GLOBALNET = 2;
inline constexpr DWORD RESOURCE_REMEMBERED = 3;

inline constexpr DWORD RESOURCETYPE_ANY = 0;
inline constexpr DWORD RESOURCETYPE_DISK = 1;
inline constexpr DWORD RESOURCETYPE_PRINT = 2;

inline constexpr DWORD RESOURCEUSAGE_CONNECTABLE = 1;
inline constexpr DWORD RESOURCEUSAGE_CONTAINER = 2;

inline constexpr DWORD RESOURCEDISPLAYTYPE_GENERIC = 0;
inline constexpr DWORD RESOURCEDISPLAYTYPE_DOMAIN = 1;
inline constexpr DWORD RESOURCEDISPLAYTYPE_SERVER = 2;

struct NETRESOURCE {
    DWORD dwScope;
    DWORD dwType;
    DWORD dwDisplayType;
    DWORD dwUsage;
    char* lpLocalName;
    char* lpRemoteName;
    char* lpComment;
    char* lpProvider;
};

// Opens an enumeration of the global network below `container`, a domain or workgroup named
// by its lpRemoteName. Only RESOURCE_GLOBALNET with a named container is served
// (ERROR_NOT_SUPPORTED, ERROR_NOT_CONTAINER otherwise); a domain that no machine names
// enumerates nothing.
DWORD WNetOpenEnum(DWORD scope, DWORD type, DWORD usage, const NETRESOURCE* container,
                   HANDLE* enumeration);
// Fills `buffer` with up to *count entries (0xFFFFFFFF: as many as fit), the NETRESOURCE
// records first and their texts at the end of the buffer, and sets *count to the number given.
// ERROR_MORE_DATA, with *bufferSize set to the size needed, when not even the next entry fits;
// ERROR_NO_MORE_ITEMS when every entry was given.
DWORD WNetEnumResource(HANDLE enumeration, DWORD* count, void* buffer, DWORD* bufferSize);
DWORD WNetCloseEnum(HANDLE enumeration);

}  // namespace win
