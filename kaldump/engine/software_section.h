// The Software section of the export: the software and the drivers installed on the exported
// machine, as the outside inventory classes list them.
#pragma once

#include <string>
#include <vector>

#include "kaldump/engine/export_engine.h"

namespace kal::dump {

inline constexpr std::string_view kSoftwarePlace = "Software Information";

struct ListItem {
    std::string name;
    std::string version;
    friend bool operator==(const ListItem&, const ListItem&) = default;
};
// The items of one list in order, at least one.
using ListTable = std::vector<ListItem>;

// Each reader logs its own failures and raises nothing but a failure of memory.
ListTable ReadSoftwareList(ExportEngine& engine);
ListTable ReadDriverList(ExportEngine& engine);

// Appends the section with the tables of LoadSoftwareLabels, and empties them.
void WriteSoftwareSection(ExportEngine& engine);

void LoadSoftwareSectionLabels(ExportEngine& engine);

inline constexpr SectionWriter kSoftwareSection{kSoftwarePlace, &LoadSoftwareSectionLabels,
                                                &WriteSoftwareSection};

}  // namespace kal::dump
