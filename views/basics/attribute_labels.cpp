/*
 * Fills each group's label table from resources when the opener yields a lookup, and otherwise
 * from the built-in English texts. The opener is called only once, so every group takes the same
 * source. The first incomplete resource fill returns its outcome, and no later group is touched.
 */
#include "views/basics/attribute_labels.h"

namespace kal::basics {

LoadOutcome LoadAttributeLabels(LabelTables& tables, const ResourceOpener& open) {
    const ResourceLookup lookup = open ? open() : ResourceLookup{};
    for (const auto& group : kDmtfGroups) {
        SlotTable& table = tables[static_cast<std::size_t>(group.number - 1)];
        if (!lookup) {
            FillFromTexts(table, group.labels);
            continue;
        }
        const std::size_t count = group.AttributeCount();
        const LoadOutcome outcome =
            FillFromResources(table, count + 1, group.firstLabelNumber, count, lookup);
        if (!outcome.Complete()) return outcome;
        if (group.number == kEmptyTextSpareGroup) table[count] = std::string();
    }
    return {};
}

}  // namespace kal::basics
