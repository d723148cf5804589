/*
 * Copies the catalogue's display names into a caller's list in tree order, replacing the list's
 * previous contents.
 */
#include "views/basics/dmtf_groups.h"

namespace kal::basics {

void LoadGroupNames(std::vector<std::string>& names) {
    names.clear();
    names.reserve(kGroupCount);
    for (const auto& group : kDmtfGroups) names.emplace_back(group.displayName);
}

}  // namespace kal::basics
