// The exporter's own copy of the DMTF group texts for the Standard Information section: the
// group names, the label tables, the value-name tables and the two boot-device texts. The ids
// and the slot rules are the catalogue's; the shapes and the fallback are the exporter's.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "kaldump/engine/export_engine.h"
#include "views/basics/dmtf_groups.h"
#include "views/basics/resource_tables.h"
#include "views/basics/value_names.h"

namespace kal::dump {

// The place of the section's own failures in ExportErrorLog.
inline constexpr std::string_view kStandardPlace = "Standard Information";

struct StandardTables {
    std::vector<std::string> groupNames;                        // group n at n - 1
    std::array<basics::SlotTable, basics::kGroupCount> labels;  // group n at n - 1
    basics::NameTables names;                                   // in NameTable order
    std::string harddiskText;                                   // id 1121
    std::string hddText;                                        // id 1122

    const basics::SlotTable& operator[](basics::NameTable id) const {
        return names[static_cast<std::size_t>(id)];
    }
};

// Labels the exporter loads for group n: the view's, and an eighth one for group 1 that is
// never printed.
std::size_t ExportLabelCount(int group);
// Slots of a value-name table in the exporter (the type-detail table is shorter than the
// view's).
std::size_t ExportNameTableSlots(basics::NameTable id);

// Makes every table afresh from KALBasics' texts. A text the component fails on reads
// kNoLocalData; the first such failure is logged under kStandardPlace.
void LoadStandardTables(ExportEngine& engine, StandardTables& tables);

}  // namespace kal::dump
