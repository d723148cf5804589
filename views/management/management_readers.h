// The management values of the machine being viewed and the four readers that fill them, with
// the module state the management and summary views and the Customize dialog of one
// deliverable share.
#pragma once

#include <array>
#include <string>

#include "platform/ui/control.h"
#include "views/common/view_template.h"
#include "views/management/management_items.h"

namespace kal::management {

// One text per item, item n at index n - 1.
using ManagementValues = std::array<std::string, kItemCount>;

// The module-wide values of a management deliverable: one set per thread, shared by every
// control and dialog of the deliverable on that thread.
struct ManagementModule {
    views::TemplateState templateState;  // MachineName ("." for this machine), resources
    // Follows the access key in every CustomizeOption read and write: empty for this machine.
    std::string registryMachineName;
    std::string noValueText;  // the text stored for a Null property
    ManagementValues values;
};

// This deliverable's module values of the calling thread.
ManagementModule& ThisThreadModule();

// The view template of the management and summary views and of the Customize dialog, with the
// component KALSteward and the reading of ConnectionName that also sets RegistryMachineName.
class ManagementTemplate : public views::ViewControlTemplate {
  public:
    explicit ManagementTemplate(ManagementModule& module)
        : ViewControlTemplate(std::string(kComponent), module.templateState), module_(module) {}

    // As the template's, then RegistryMachineName: empty when MachineName is exactly ".",
    // otherwise MachineName.
    bool ReadConnectionName(plat::ui::HostedControl* reach);

  private:
    ManagementModule& module_;
};

// The readers, reading MachineName's root/cimv2 with NoValueText for a Null property. Each
// returns true when every step succeeded; none raises or shows anything. An item is written
// only by its query's instances, the last one winning; a query without an instance leaves its
// items as they were.
bool ReadSystemItems(ManagementModule& module);
bool ReadOsItems(ManagementModule& module);
bool ReadUserItems(ManagementModule& module);
// The summary view of the Zel edition reads only the general information (items 12 to 15) and
// never touches the owner string.
enum class OwnerQueries { kAll, kGeneralInformationOnly };
bool ReadOwnerItems(ManagementModule& module, OwnerQueries queries = OwnerQueries::kAll);

// A view's start: empties ManagementValues, so that nothing of an earlier start (perhaps of
// another machine) is shown as current, then runs the four readers in order, each whatever
// the one before returned. Returns the number of readers that failed.
int ReadManagementItems(ManagementModule& module, OwnerQueries ownerQueries = OwnerQueries::kAll);

}  // namespace kal::management
