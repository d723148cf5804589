#include "views/basics/dmtf_groups.h"

namespace kal::basics {

std::string WmiMoniker(std::string_view machine) {
    std::string moniker = "winmgmts://";
    moniker += machine;
    moniker += "/root/cimv2";
    return moniker;
}

std::string InstanceMoniker(std::string_view machine, std::string_view className,
                            std::string_view key) {
    std::string moniker = WmiMoniker(machine);
    moniker += ':';
    moniker += className;
    moniker += "='";
    moniker += key;
    moniker += '\'';
    return moniker;
}

std::string SelectAll(std::string_view className) {
    return std::string("select * from ") + std::string(className);
}

void LoadGroupNames(std::vector<std::string>& names) {
    names.clear();
    names.reserve(kGroupCount);
    for (const auto& group : kDmtfGroups) names.emplace_back(group.displayName);
}

}  // namespace kal::basics
