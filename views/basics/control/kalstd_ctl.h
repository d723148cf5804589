// KALStdCtl: the standard-information view. A tree of the 25 DMTF groups, with one child per
// instance under a group of two or more, and a two-column list of one instance's attributes.
// It offers nothing to script; all its work happens at its start and when a tree node is
// clicked.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/automation/variant.h"
#include "platform/com/objectsafety.h"
#include "platform/ui/control.h"
#include "platform/ui/listview.h"
#include "platform/ui/treeview.h"
#include "views/basics/group_readers.h"

namespace kal::basics {

inline constexpr win::CLSID kStdCtlClsid =
    plat::ConstGuid("{38E948CE-A946-43C5-A3C2-41F75F8AC6C2}");
inline constexpr win::IID kStdCtlIid = plat::ConstGuid("{8237D69B-DE89-4141-B2FA-36A681D4B364}");
inline constexpr win::IID kStdCtlEventsIid =
    plat::ConstGuid("{03EA7240-064E-48BF-AB62-10708D86AB1E}");
inline constexpr win::GUID kBasicsLibId = plat::ConstGuid("{98708D87-2555-489D-AA99-0F3B8BE6F197}");
inline constexpr const char* kStdCtlProgId = "KALBasics.KALStdCtl";

// The view's module state: one per thread, shared by every KALStdCtl on it; each start of one
// of them rebuilds it.
struct StdCtlModule {
    StdViewState view;
    // Entry n: group n's instances as last counted, 0 for "not counted yet"; entry 0 is unused.
    std::array<std::int16_t, kGroupCount + 1> instanceCounts{};
};

class KALStdCtl : public plat::ui::ControlObject<KALStdCtl, views::TemplateObjectSafety> {
  public:
    explicit KALStdCtl(plat::ModuleCounts& counts);
    static const plat::DispatchMap<KALStdCtl>& DispMap();

  protected:
    void Design(plat::ui::Surface& surface) override;
    void Initialize() override;  // UserControl_Initialize

  private:
    void BuildGroupTree();
    void ShowFirstGroup();
    void ClassTree_NodeClick(plat::ui::TreeNode& node);
    void ShowNodeData(plat::ui::TreeNode& node);
    void AddInstanceNodes(std::int16_t& count, plat::ui::TreeNode& group);
    std::int16_t GetInstanceOrdinal(const plat::ui::TreeNode& node) const;
    // The column set-up: the body of DataList_BeforeLabelEdit.
    void DataList_BeforeLabelEdit(int& cancel);
    void ClassTree_AfterLabelEdit(int& cancel, std::string& newString);
    // The list's rows for group n: its labels with the values of the same slots.
    void ShowValues(int group, const std::vector<win::Variant>& values);

    plat::CountedObject counted_;
    plat::ui::TreeView* classTree_ = nullptr;
    plat::ui::ListView* dataList_ = nullptr;
    plat::ui::HostedControl* reach_ = nullptr;
};

}  // namespace kal::basics
