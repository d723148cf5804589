/*
 * Loads the Standard Information texts into a StandardTables from the "Standard" resource
 * provider. Every text goes through one lookup that turns a failed read into kNoLocalData and logs
 * only the first failure, so a broken component gives one log entry and still a full set of
 * tables.
 */
#include "kaldump/standard/standard_tables.h"

#include <optional>

#include "platform/automation/vb.h"

namespace kal::dump {

namespace vb = win::vb;
using basics::NameTable;

namespace {

constexpr int kComponentIdGroup = 1;
constexpr std::size_t kComponentIdLabels = 8;
constexpr std::size_t kTypeDetailSlots = 13;

}  // namespace

// Group 1 gets its fixed label count; every other group takes the attribute count of its group
// definition.
std::size_t ExportLabelCount(int group) {
    if (group == kComponentIdGroup) return kComponentIdLabels;
    return basics::Group(group).AttributeCount();
}

std::size_t ExportNameTableSlots(NameTable id) {
    if (id == NameTable::kMemoryTypeDetail) return kTypeDetailSlots;
    return basics::TableDef(id).slots;
}

void LoadStandardTables(ExportEngine& engine, StandardTables& tables) {
    // Resets every table first, so a second load never keeps texts from an earlier one.
    tables = StandardTables{};
    basics::LoadGroupNames(tables.groupNames);

    // One decision on the component for every request; without it each text reads
    // kNoLocalData.
    engine.OpenResourceProvider("Standard");
    // Shared by every call of lookup, so a component that fails on every id still logs once.
    bool failureLogged = false;
    const basics::ResourceLookup lookup = [&](std::int32_t id) -> std::optional<std::string> {
        try {
            return engine.ResourceString(id);
        } catch (const vb::Error& e) {
            if (!failureLogged) {
                failureLogged = true;
                engine.WriteErrorLog(kStandardPlace, e.Number(), e.Description());
            }
            return std::string(kNoLocalData);
        }
    };

    for (const auto& group : basics::kDmtfGroups) {
        const std::size_t count = ExportLabelCount(group.number);
        // A label table has one slot more than it has labels: group 1, for example, gets 9 slots
        // filled from 8 ids starting at its firstLabelNumber.
        basics::FillFromResources(tables.labels[static_cast<std::size_t>(group.number - 1)],
                                  count + 1, group.firstLabelNumber, count, lookup);
    }
    for (const auto& def : basics::kValueNameTables) {
        basics::FillFromResources(tables.names[static_cast<std::size_t>(def.id)],
                                  ExportNameTableSlots(def.id), def.firstNumber, def.numbers,
                                  lookup);
    }
    tables.harddiskText = *lookup(basics::kHarddiskTextSource.number);
    tables.hddText = *lookup(basics::kHddTextSource.number);
}

}  // namespace kal::dump
