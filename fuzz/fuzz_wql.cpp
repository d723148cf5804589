// The WQL and object-path readers: the input is tried as both.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/wmi/query.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    plat::wmi::ParseQuery(text);
    if (auto path = plat::wmi::ParseObjectPath(text)) {
        // A path the reader took names its class.
        if (path->className.empty() && !path->keys.empty()) __builtin_trap();
    }
    return 0;
}
