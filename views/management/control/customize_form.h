// Customize: the modal "Customize Option" dialog of the management view. Its load reads the
// viewed machine's show/hide settings into check boxes; OK writes all fifteen back and Cancel
// writes nothing. It works on the management module's RegistryMachineName and settings, which
// the view's start prepared, through an access control of its own.
#pragma once

#include <string>

#include "platform/ui/controls.h"

namespace kal::management {

struct HelmEdition;
struct HelmModule;

class Customize : public plat::ui::Form {
  public:
    Customize(HelmModule& module, const HelmEdition& edition);

  protected:
    void Design() override;
    void OnLoad() override;  // Form_Load

  private:
    void LoadCustomizeCaptions();
    void ShowCustomizeOptions();
    void TakeCustomizeOptions();
    void SaveCustomizeOptions();
    void cmdSet_Click();
    void CancelButton_Click();
    // Whether the edition has the check box of item `ordinal`.
    bool HasBox(int ordinal) const;

    HelmModule& module_;
    const HelmEdition& edition_;
};

}  // namespace kal::management
