// The counters and readers of the 25 DMTF groups as the standard-information view calls them:
// one counting engine and one reader engine, driven by the catalogue and the row tables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/automation/variant.h"
#include "views/basics/attribute_labels.h"
#include "views/basics/dmtf_groups.h"
#include "views/basics/resource_tables.h"
#include "views/basics/value_names.h"
#include "views/common/view_template.h"

namespace kal::basics {

// The module state of the view: one per thread, shared by every instance of the view on it and
// rebuilt at each start. The view's template works on `templateState`.
struct StdViewState {
    views::TemplateState templateState;
    std::vector<std::string> groupNames;  // group n at index n - 1
    ValueNames names;                     // NoValueText, ChildLabel, the hard-disk texts, tables
    LabelTables labels;                   // group n's LabelTable at index n - 1

    // The start's three builds, in the order the start makes them. Each resource decision
    // opens the component anew through `view`; the outcome names a request that failed.
    void LoadGroupNames();
    LoadOutcome LoadValueNameTables(views::ViewControlTemplate& view);
    LoadOutcome LoadAttributeLabels(views::ViewControlTemplate& view);
    // All three, each made even when one before it failed; the first failure is reported.
    LoadOutcome Load(views::ViewControlTemplate& view);
};

// The view's resource decisions as the data tables take them: each call opens the component
// anew; a lookup fails (nullopt) where GetResourceString raises.
ResourceOpener ResourceOpenerOf(views::ViewControlTemplate& view);

// The number of instances of group n (1..25) on `machineName`: the query's instances, 1 when the
// query cannot start, k when it fails after k; the four groups that are not counted answer 1
// without WMI access. Raises nothing and shows nothing.
std::int16_t CountGroup(int group, const std::string& machineName);

// Group n's value list for the instance at `ordinal` on view.MachineName(): slot k holds the
// value of attribute k + 1. Most groups give N + 1 slots for N attributes (the last one empty);
// groups 17, 18, 20, 21, 22 and 23 give the sizes they always gave. A failure of the read shows
// one message box through the desktop (for the groups that report one) after the list is
// complete; nothing is raised. `ordinal` is not changed.
std::vector<win::Variant> ReadGroup(int group, std::int16_t& ordinal, StdViewState& state,
                                    views::ViewControlTemplate& view);

}  // namespace kal::basics
