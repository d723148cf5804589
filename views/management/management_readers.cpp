/*
 * Fills the module's item texts from WMI. Each reader walks its fixed list of queries, and for
 * every instance a query returns it writes that query's items in turn, so the last instance's text
 * stands. A walk that cannot start still runs its body once with a null instance: this writes
 * NoValueText to those items and counts as a failure. A query with no instances writes nothing.
 * ReadManagementItems empties the values, then runs the four readers in a fixed order and counts
 * the ones that failed.
 */
#include "views/management/management_readers.h"

#include <cstddef>
#include <optional>
#include <span>

#include "platform/automation/vb.h"
#include "views/management/management_wmi.h"

namespace kal::management {

namespace vb = win::vb;
using win::Variant;

namespace {

// One query of a reader and the items its properties fill, in the order they are read.
struct ReaderQuery {
    std::string_view text;
    // Item ordinals, of which only the first `count` are read; the unused entries are zero.
    std::array<int, 4> items;
    std::size_t count;
};

// Items 2 and 1 are read in that order (Manufacturer before Model), unlike the rows.
constexpr ReaderQuery kSystemQueries[] = {
    {"select * from DMTF_ComponentID", {2, 1, 3, 4}, 4},
    {"select * from DMTF_SystemBIOS", {5}, 1},
};
constexpr ReaderQuery kOsQueries[] = {
    {"select * from win32_operatingSystem", {6, 7, 9}, 3},
};
// Item 9 is also written by the OS query, so whichever of the two readers runs later writes it
// last.
constexpr ReaderQuery kUserQueries[] = {
    {"select * from win32_computerSystem", {8, 10}, 2},
    {"select * from win32_operatingSystem", {9}, 1},
};
// The general-information query must stay first, because ReadOwnerItems takes first(1) for
// kGeneralInformationOnly.
constexpr ReaderQuery kOwnerQueries[] = {
    {"select * from DMTF_GeneralInformation", {12, 13, 14, 15}, 4},
    {"select * from KALVORN_OwnerString", {11}, 1},
};

// One item from one instance (null: the pass without an instance). False when a step failed:
// a property that cannot be read (the item shows NoValueText), or a value that cannot be
// turned into text (the item keeps its text).
bool ReadItem(ManagementModule& module, win::IDispatch* instance, int item) {
    std::optional<vb::Error> failure;
    const std::string& noValue = module.noValueText;
    try {
        std::string text;
        // VersionText receives CSDVersion as a callback, so that property is read only when
        // Version has text.
        if (item == kVersionItem) {
            text = VersionText(
                ReadProperty(instance, ItemOf(item).property, failure),
                [&] { return ReadProperty(instance, kCsdVersionProperty, failure); }, noValue);
        } else {
            std::optional<std::string> value =
                TextOf(ReadProperty(instance, ItemOf(item).property, failure));
            text = value ? *value : noValue;
        }
        module.values[static_cast<std::size_t>(item - 1)] = std::move(text);
    } catch (const vb::Error&) {
        return false;
    }
    // A null instance has already written NoValueText, yet it still counts as a failed step.
    return !failure && instance;
}

bool RunQueries(ManagementModule& module, std::span<const ReaderQuery> queries) {
    bool succeeded = true;
    const std::string machineName = module.templateState.machineName;
    for (const ReaderQuery& query : queries) {
        std::optional<vb::Error> failure =
            WalkQuery(machineName, query.text, [&](win::IDispatch* instance) {
                for (std::size_t i = 0; i < query.count; ++i)
                    if (!ReadItem(module, instance, query.items[i])) succeeded = false;
            });
        if (failure) succeeded = false;
    }
    return succeeded;
}

}  // namespace

ManagementModule& ThisThreadModule() {
    thread_local ManagementModule module;
    return module;
}

bool ManagementTemplate::ReadConnectionName(plat::ui::HostedControl* reach) {
    bool found = ViewControlTemplate::ReadConnectionName(reach);
    // Only "." exactly means this machine; ". " or a real name is passed on unchanged.
    module_.registryMachineName = MachineName() == "." ? std::string() : MachineName();
    return found;
}

bool ReadSystemItems(ManagementModule& module) {
    return RunQueries(module, kSystemQueries);
}

bool ReadOsItems(ManagementModule& module) {
    return RunQueries(module, kOsQueries);
}

bool ReadUserItems(ManagementModule& module) {
    return RunQueries(module, kUserQueries);
}

bool ReadOwnerItems(ManagementModule& module, OwnerQueries queries) {
    std::span<const ReaderQuery> all(kOwnerQueries);
    // kGeneralInformationOnly keeps just kOwnerQueries[0], so item 11 is neither read nor failed.
    return RunQueries(module, queries == OwnerQueries::kAll ? all : all.first(1));
}

int ReadManagementItems(ManagementModule& module, OwnerQueries ownerQueries) {
    // Clearing first matters because a query without instances writes nothing. Without it, an
    // earlier machine's text would survive.
    module.values = {};
    int failed = 0;
    if (!ReadSystemItems(module)) ++failed;
    if (!ReadOsItems(module)) ++failed;
    if (!ReadUserItems(module)) ++failed;
    if (!ReadOwnerItems(module, ownerQueries)) ++failed;
    return failed;
}

}  // namespace kal::management
