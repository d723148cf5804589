/*
 * Builds the view's four single texts and its 23 name tables in three decisions, calling the
 * opener once for each decision. The number of the first failing request is returned, and the
 * later decisions are skipped.
 */
#include "views/basics/value_names.h"

namespace kal::basics {

namespace {

LoadOutcome LoadPair(std::string& first, const NumberedText& firstSource, std::string& second,
                     const NumberedText& secondSource, const ResourceOpener& open) {
    // An empty opener counts as no component.
    const ResourceLookup lookup = open ? open() : ResourceLookup{};
    auto text = ResolveText(firstSource, lookup);
    if (!text) return LoadOutcome{firstSource.number};
    // The first text is stored before the second is resolved, so a failure on the second still
    // leaves the new first text in place.
    first = std::move(*text);
    text = ResolveText(secondSource, lookup);
    if (!text) return LoadOutcome{secondSource.number};
    second = std::move(*text);
    return {};
}

}  // namespace

LoadOutcome LoadValueNameTables(ValueNames& names, const ResourceOpener& open) {
    if (auto outcome = LoadPair(names.noValueText, kNoValueTextSource, names.childLabel,
                                kChildLabelSource, open);
        !outcome.Complete())
        return outcome;
    if (auto outcome =
            LoadPair(names.harddiskText, kHarddiskTextSource, names.hddText, kHddTextSource, open);
        !outcome.Complete())
        return outcome;

    // One lookup serves all 23 tables; without one, each table becomes its English texts.
    const ResourceLookup lookup = open ? open() : ResourceLookup{};
    for (const auto& def : kValueNameTables) {
        SlotTable& table = names.tables[static_cast<std::size_t>(def.id)];
        if (!lookup) {
            FillFromTexts(table, def.english);
            continue;
        }
        if (auto outcome =
                FillFromResources(table, def.slots, def.firstNumber, def.numbers, lookup);
            !outcome.Complete())
            return outcome;
    }
    return {};
}

}  // namespace kal::basics
