// GUIDs in the layout Windows gives them and their braced upper-case text form.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/types.h"

namespace win {

struct GUID {
    DWORD Data1 = 0;
    WORD Data2 = 0;
    WORD Data3 = 0;
    std::array<BYTE, 8> Data4{};

    friend bool operator==(const GUID&, const GUID&) = default;
};
static_assert(sizeof(GUID) == 16);

using CLSID = GUID;
using IID = GUID;
using REFGUID = const GUID&;
using REFCLSID = const GUID&;
using REFIID = const GUID&;

inline constexpr GUID GUID_NULL{};

// "{7AD0D89C-2C9D-4CFC-BD1A-6EA097C8DDC6}" in either letter case, braces required.
std::optional<GUID> ParseGuid(std::string_view text);
// Braced, upper case: the form the registry and the views' GuidToString use.
std::string GuidText(const GUID& guid);

// For constants: a GUID from a literal that must be well formed.
GUID MustGuid(std::string_view text);

}  // namespace win

template <>
struct std::hash<win::GUID> {
    std::size_t operator()(const win::GUID& g) const noexcept {
        std::size_t h = g.Data1;
        h = h * 31 + g.Data2;
        h = h * 31 + g.Data3;
        for (auto b : g.Data4) h = h * 31 + b;
        return h;
    }
};
