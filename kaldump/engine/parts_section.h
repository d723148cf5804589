// The Parts section of the export: the parts of the exported machine kind by kind, in the order
// of the part-kind catalogue, one block per kind and one group of value lines per part.
#pragma once

#include "kaldump/engine/export_engine.h"

namespace kal::dump {

inline constexpr std::string_view kPartsPlace = "Parts Information";

// Fills the eleven label tables from the parts view's component. A text the
// component fails on reads kNoLocalData; the first such failure is raised once, at the end.
void LoadPartsLabels(ExportEngine& engine);
// Appends the section with the labels of LoadPartsLabels.
void WritePartsSection(ExportEngine& engine);

inline constexpr SectionWriter kPartsSection{kPartsPlace, &LoadPartsLabels, &WritePartsSection};

}  // namespace kal::dump
