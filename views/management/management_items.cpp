#include "views/management/management_items.h"

#include "views/management/management_wmi.h"

namespace kal::management {

std::string VersionText(const std::optional<win::Variant>& version,
                        const std::function<std::optional<win::Variant>()>& csdVersion,
                        std::string_view noValueText) {
    std::optional<std::string> base = TextOf(version);
    if (!base) return std::string(noValueText);
    // A machine without a service pack gives CSDVersion Null on some systems and "" on others;
    // either way the version itself is known.
    std::optional<std::string> pack = TextOf(csdVersion());
    if (!pack || pack->empty()) return *base;
    return *base + " " + *pack;
}

}  // namespace kal::management
