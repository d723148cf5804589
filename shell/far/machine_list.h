// The machines of the local domain or workgroup, as the network's browse list names them.
#pragma once

#include <string>
#include <vector>

namespace kal::far {

class MachineList {
  public:
    // The list build: looks the domain up unless an earlier look-up found it, then enumerates
    // its machines afresh. 1 when both worked; 0, with an empty list, when either failed.
    int RefreshMachineList();
    // The list methods build the list on their first call, and again while no look-up has
    // found the domain.
    bool NeedsBuild() const { return domain_.empty(); }

    std::size_t Count() const { return names_.size(); }
    // Entry idx counting from 1; the empty text for any other idx.
    std::string Name(long idx) const;

    // The domain of this machine from WMI; 1 found, 0 failed.
    int LookUpDomain();
    // Keeps the part of a domain's name before its first ".".
    void StoreDomainName(const std::string& domain);
    // Reads the domain's machines into the list; false when the enumeration failed.
    bool EnumerateDomainMachines();

  private:
    std::string domain_;
    std::vector<std::string> names_;
};

}  // namespace kal::far
