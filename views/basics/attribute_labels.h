// The attribute labels of the 25 groups (`LabelTable`s), as the view shows them.
#pragma once

#include <array>

#include "views/basics/dmtf_groups.h"
#include "views/basics/resource_tables.h"

namespace kal::basics {

// Group n's `LabelTable` at index n - 1.
using LabelTables = std::array<SlotTable, kGroupCount>;

// Group 22's spare slot holds an empty text instead of nothing when built from resources.
inline constexpr int kEmptyTextSpareGroup = 22;

// Builds all 25 tables from one decision on the resource component: from resources, N + 1 slots
// with the last one spare; without it, exactly the N English labels. A failing request stops the
// build: the tables before it are new, the one in hand holds what was set, the later ones keep
// what they held.
LoadOutcome LoadAttributeLabels(LabelTables& tables, const ResourceOpener& open);

}  // namespace kal::basics
