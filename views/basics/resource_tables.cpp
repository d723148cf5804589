/*
 * Builds zero-based slot tables of texts, either from a numbered resource lookup or from literal
 * texts, and resolves one numbered text, using its English text when there is no lookup.
 */
#include "views/basics/resource_tables.h"

#include <cassert>

namespace kal::basics {

LoadOutcome FillFromResources(SlotTable& table, std::size_t slots, std::int32_t first,
                              std::size_t count, const ResourceLookup& lookup) {
    assert(count <= slots);
    table.assign(slots, std::nullopt);
    for (std::size_t k = 0; k < count; ++k) {
        // Slot k asks for number first + k; for example, first 301 and count 7 ask for 301 through
        // 307.
        const auto number = static_cast<std::int32_t>(first + static_cast<std::int32_t>(k));
        auto text = lookup(number);
        // Slot k and every later slot stay unset from the assign above.
        if (!text) return LoadOutcome{number};
        table[k] = std::move(*text);
    }
    return {};
}

void FillFromTexts(SlotTable& table, std::span<const std::string_view> texts) {
    table.clear();
    table.reserve(texts.size());
    for (auto text : texts) table.emplace_back(std::string(text));
}

std::optional<std::string> ResolveText(const NumberedText& text, const ResourceLookup& lookup) {
    if (!lookup) return std::string(text.english);
    return lookup(text.number);
}

}  // namespace kal::basics
