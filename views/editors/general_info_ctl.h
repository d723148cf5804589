// The general-information editor KALKeeperCtl of KALOverview: the system name, location,
// primary user name and phone of DMTF_GeneralInformation in four boxes; GeneralInformation
// writes the name, the location and the phone back into every instance.
#pragma once

#include <string>

#include "platform/com/objectsafety.h"
#include "platform/ui/control.h"
#include "views/common/view_template.h"
#include "views/editors/editor_common.h"

namespace kal::editors {

const EditorServer& OverviewServer();

// The module-wide values of the deliverable, one set per thread.
struct GeneralState {
    views::TemplateState view;  // MachineName and the resource object
    std::string storedSystemName;
    std::string storedSystemLocation;
    std::string storedPrimaryUserName;
    std::string storedPrimaryUserPhone;
    // A failed write of the current GeneralInformation call has been reported.
    bool failureShown = false;
};

class GeneralInfoCtl : public plat::ui::ControlObject<GeneralInfoCtl, views::TemplateObjectSafety> {
  public:
    explicit GeneralInfoCtl(plat::ModuleCounts& counts);
    static const plat::DispatchMap<GeneralInfoCtl>& DispMap();

    void GeneralInformation(plat::DispCall& call);

  protected:
    void Design(plat::ui::Surface& surface) override;
    void Initialize() override;

  private:
    bool ReadGeneralInformation();
    bool WriteGeneralProperty(const std::string& className, const std::string& propertyName,
                              const win::Variant& value);
    views::ViewControlTemplate View();
    void Message(win::LONG id, const char* english);

    plat::CountedObject counted_;
    plat::ui::HostedControl* reach_ = nullptr;
    plat::ui::Label* labelSystemName_ = nullptr;
    plat::ui::Label* labelSystemLocation_ = nullptr;
    plat::ui::Label* labelPrimaryUserName_ = nullptr;
    plat::ui::Label* labelPrimaryUserPhone_ = nullptr;
    plat::ui::TextBox* textSystemName_ = nullptr;
    plat::ui::TextBox* textSystemLocation_ = nullptr;
    plat::ui::TextBox* textPrimaryUserName_ = nullptr;
    plat::ui::TextBox* textPrimaryUserPhone_ = nullptr;
};

}  // namespace kal::editors
