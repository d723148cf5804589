// The Management section of the export: the fifteen management items of the exported machine
// in four blocks, System, OS, User and Owner, read with the section's own rules.
#pragma once

#include "kaldump/engine/export_engine.h"

namespace kal::dump {

void LoadManagementSectionLabels(ExportEngine& engine);
void WriteManagementSection(ExportEngine& engine);

inline constexpr SectionWriter kManagementSection{
    "Management Information", &LoadManagementSectionLabels, &WriteManagementSection};

}  // namespace kal::dump
