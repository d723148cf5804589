// Tables of numbered texts: the one engine that builds every label and value-name table of the
// DMTF groups, for the standard-information view and for the exporter's standard section.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kal::basics {

// One slot of a table: a text, or nothing (never assigned). An empty text is not nothing.
using Slot = std::optional<std::string>;
// A zero-based table of slots.
using SlotTable = std::vector<Slot>;

// The texts of one created resource component: the text of a number, or nullopt when the
// component fails on that number.
using ResourceLookup = std::function<std::optional<std::string>(std::int32_t number)>;
// Creates the resource component anew for one decision; an empty lookup when it cannot be
// created.
using ResourceOpener = std::function<ResourceLookup()>;

// A numbered text of a resource component with the built-in English text that stands in for it.
struct NumberedText {
    std::int32_t number;
    std::string_view english;
};

// How a build from resources ended: failedNumber names the request that failed, 0 when none did.
struct LoadOutcome {
    std::int32_t failedNumber = 0;
    bool Complete() const { return failedNumber == 0; }
};

// Makes `table` anew with `slots` unset slots, then asks for `count` numbers from `first` upward,
// the k-th answer going into slot k. A failing request ends the build there: the slots set
// before it keep their texts.
LoadOutcome FillFromResources(SlotTable& table, std::size_t slots, std::int32_t first,
                              std::size_t count, const ResourceLookup& lookup);

// Replaces `table` by exactly the given texts, one slot each.
void FillFromTexts(SlotTable& table, std::span<const std::string_view> texts);

// The text of `text` from `lookup`, or its English text when there is no lookup. nullopt when
// the component fails on the number.
std::optional<std::string> ResolveText(const NumberedText& text, const ResourceLookup& lookup);

}  // namespace kal::basics
