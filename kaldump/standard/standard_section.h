// The Standard Information section of the export: the 25 DMTF groups of the exported machine,
// one block per group, one set of value lines per instance.
#pragma once

#include "kaldump/engine/export_engine.h"
#include "kaldump/standard/standard_tables.h"

namespace kal::dump {

// Appends the section to ExportFile with the tables of LoadStandardTables. Fails to nothing:
// a failed append or a failed reader is logged under its group's place and the section goes
// on.
void WriteStandardSection(ExportEngine& engine, const StandardTables& tables);

// The section's two steps of the export run, on tables that live from one to the other.
void LoadStandardSectionTables(ExportEngine& engine);
void WriteStandardSectionOfRun(ExportEngine& engine);

inline constexpr SectionWriter kStandardSection{kStandardPlace, &LoadStandardSectionTables,
                                                &WriteStandardSectionOfRun};

}  // namespace kal::dump
