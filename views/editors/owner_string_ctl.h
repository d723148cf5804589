// The owner-string editor KALKeeperCtl: one multi-line box with the machine's owner string,
// written back into every instance of the edition's class when the page calls OwnerString.
// KALKeeper and KALKeeperQD are this code with their own edition.
#pragma once

#include <string>

#include "platform/com/objectsafety.h"
#include "platform/ui/control.h"
#include "views/common/view_template.h"
#include "views/editors/editor_common.h"

namespace kal::editors {

struct OwnerEdition {
    const char* className;  // read and written
    win::LONG maxLength;    // characters accepted
    win::LONG tooLongId;
    const char* tooLongEnglish;
    EditorServer server;
};

const OwnerEdition& KeeperEdition();    // Kalvorn_OwnerString, 512
const OwnerEdition& KeeperQDEdition();  // Kalvorn_OwnerStringQD, 200

// The module-wide values of the deliverable, one set per thread.
struct OwnerState {
    views::TemplateState view;  // MachineName and the resource object
    std::string storedOwnerString;
};

class OwnerStringCtl : public plat::ui::ControlObject<OwnerStringCtl, views::TemplateObjectSafety> {
  public:
    OwnerStringCtl(plat::ModuleCounts& counts, const OwnerEdition& edition);
    static const plat::DispatchMap<OwnerStringCtl>& DispMap();

    void OwnerString(plat::DispCall& call);

  protected:
    void Design(plat::ui::Surface& surface) override;
    void Initialize() override;

  private:
    bool ReadOwnerString();
    bool WriteOwnerProperty(const std::string& className, const std::string& propertyName,
                            const win::Variant& value);
    views::ViewControlTemplate View();
    void Message(win::LONG id, const char* english);

    const OwnerEdition& edition_;
    plat::CountedObject counted_;
    plat::ui::TextBox* ownerText_ = nullptr;
    plat::ui::HostedControl* reach_ = nullptr;
};

}  // namespace kal::editors
