/*
 * Runs the KALBasics view control: a tree of group nodes beside an attribute/value list, with
 * module-wide state held in gModule. Initialize reads the connection name, then loads group names
 * and label tables, builds the tree, sets the list columns and shows group 1, going on past any
 * step that fails. A node click finds its group from the key "R1Keyn" and its instance from the
 * child suffix "Ck". It counts the group's instances when needed, adds child nodes for them, then
 * reads and shows that instance's values. Both controls refuse label edits by setting cancel.
 */
#include "views/basics/control/kalstd_ctl.h"

#include <charconv>
#include <string>
#include <string_view>

#include "platform/automation/vb.h"
#include "platform/ui/module_state.h"
#include "shell/common/access_contract.h"
#include "views/basics/view_texts.h"
#include "views/common/view_template.h"

namespace kal::basics {

using namespace win;
using plat::ui::TreeNode;

namespace {

plat::ui::ModuleState<StdCtlModule> gModule;

constexpr std::string_view kGroupKeyPrefix = "R1Key";

views::ViewControlTemplate Template() {
    return views::ViewControlTemplate("KALBasics", gModule->view.templateState);
}

// Group 3, for example, gets the key "R1Key3"; GroupOfKey reverses this.
std::string GroupKey(int group) {
    return std::string(kGroupKeyPrefix) + std::to_string(group);
}

// The decimal number that ends `text` from `from` on; nothing when it is not all digits.
std::optional<int> NumberAt(std::string_view text, std::size_t from) {
    if (from >= text.size()) return std::nullopt;
    int value = 0;
    auto [end, ec] = std::from_chars(text.data() + from, text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Group n from a group node's key "R1Keyn"; nothing for any other key.
std::optional<int> GroupOfKey(std::string_view key) {
    if (!key.starts_with(kGroupKeyPrefix)) return std::nullopt;
    auto n = NumberAt(key, kGroupKeyPrefix.size());
    // from_chars also accepts a leading minus sign, so the range check turns away negative numbers
    // along with zero and anything past kGroupCount.
    if (!n || *n < 1 || *n > static_cast<int>(kGroupCount)) return std::nullopt;
    return n;
}

std::string SlotText(const Slot& slot) {
    return slot ? *slot : std::string();
}

}  // namespace

KALStdCtl::KALStdCtl(plat::ModuleCounts& counts)
    : ControlObject("KALStdCtl", 11505, 6720), counted_(counts) {}

const plat::DispatchMap<KALStdCtl>& KALStdCtl::DispMap() {
    static const plat::DispatchMap<KALStdCtl> map{};
    return map;
}

void KALStdCtl::Design(plat::ui::Surface& surface) {
    surface.SetBackColor(plat::ui::Rgb(184, 209, 245));
    classTree_ = &surface.Add<plat::ui::TreeView>("ClassTree", plat::ui::Rect{0, 0, 4020, 6700});
    dataList_ = &surface.Add<plat::ui::ListView>("DataList", plat::ui::Rect{3960, 0, 7510, 6700});
    reach_ = &surface.Add<plat::ui::HostedControl>("KALReach1", plat::ui::Rect{},
                                                   GuidText(reach::kReachClsid));
    classTree_->OnNodeClick([this](TreeNode& node) { ClassTree_NodeClick(node); });
    classTree_->OnAfterLabelEdit([this](int& cancel, std::string& newString) {
        ClassTree_AfterLabelEdit(cancel, newString);
    });
    dataList_->OnBeforeLabelEdit([this](int& cancel) { DataList_BeforeLabelEdit(cancel); });
}

// Counts go back to 0, which ShowNodeData reads as "not yet counted", so every group is counted
// afresh after a start.
void KALStdCtl::Initialize() {
    StdCtlModule& module = gModule.Get();
    module.instanceCounts.fill(0);
    auto view = Template();
    // Without a connection name, only the message is shown. No names or labels are loaded and the
    // tree stays empty.
    if (!view.ReadConnectionName(reach_)) {
        view.ShowMessage(kNoComputerNameText.number, kNoComputerNameText.english,
                         kErrorTitleText.number, kErrorTitleText.english);
        return;
    }
    // The start goes on past a step that fails (a resource text missing, say), so that the view
    // shows what it could build; the table builds report their own failures and raise nothing.
    vb::ResumeNext onError;
    onError([&] { module.view.LoadGroupNames(); });
    onError([&] { module.view.LoadValueNameTables(view); });
    onError([&] { BuildGroupTree(); });
    onError([&] {
        int cancel = 0;
        DataList_BeforeLabelEdit(cancel);
    });
    onError([&] { ShowFirstGroup(); });
}

void KALStdCtl::BuildGroupTree() {
    StdCtlModule& module = gModule.Get();
    classTree_->SetLabelEdit(plat::ui::tvwAutomatic);
    classTree_->SetLineStyle(plat::ui::tvwRootLines);
    // Nodes are added in group order, and node n carries groupNames[n - 1] under key R1Keyn.
    for (std::size_t n = 1; n <= module.view.groupNames.size(); ++n) {
        classTree_->AddNode({}, plat::ui::tvwLast, GroupKey(static_cast<int>(n)),
                            module.view.groupNames[n - 1]);
    }
    auto view = Template();
    module.view.LoadAttributeLabels(view);
}

// Also runs from Initialize to build the columns. Setting cancel always refuses the list's own
// label editing.
void KALStdCtl::DataList_BeforeLabelEdit(int& cancel) {
    dataList_->ClearColumns();
    auto [attribute, value] =
        Template().Texts(kAttributeHeaderText.number, kAttributeHeaderText.english,
                         kValueHeaderText.number, kValueHeaderText.english);
    // The two columns share the width equally. A width of 7510, for example, gives two columns of
    // 3755 each.
    float half = dataList_->Width() / 2.0f;
    dataList_->AddColumn(attribute, half);
    dataList_->AddColumn(value, half);
    dataList_->SetView(plat::ui::lvwReport);
    cancel = 1;
}

void KALStdCtl::ClassTree_AfterLabelEdit(int& cancel, std::string&) {
    cancel = 1;
}

void KALStdCtl::ShowFirstGroup() {
    StdCtlModule& module = gModule.Get();
    auto view = Template();
    // Group 1 is counted here without adding nodes. Its count is then nonzero, so a later click on
    // it goes to the final branch of ShowNodeData and adds instance nodes there.
    module.instanceCounts[1] = CountGroup(1, view.MachineName());
    std::int16_t ordinal = 1;
    auto values = ReadGroup(1, ordinal, module.view, view);
    ShowValues(1, values);
}

void KALStdCtl::ClassTree_NodeClick(TreeNode& node) {
    ShowNodeData(node);
}

void KALStdCtl::ShowNodeData(TreeNode& node) {
    StdCtlModule& module = gModule.Get();
    auto view = Template();
    // A child node is shown under its parent's group. A top-level node is its own group.
    TreeNode& group = node.Parent() ? *node.Parent() : node;
    auto n = GroupOfKey(group.Key());
    if (!n) return;
    std::int16_t& count = module.instanceCounts[static_cast<std::size_t>(*n)];
    if (*n == 8) {
        // The BIOS group is counted anew at every click: its instances may change while shown.
        count = CountGroup(8, view.MachineName());
        if (count >= 2) AddInstanceNodes(count, group);
    } else if (count == 0) {
        count = CountGroup(*n, view.MachineName());
        if (*n != 1 && count >= 2) AddInstanceNodes(count, group);
    } else if (count >= 2) {
        AddInstanceNodes(count, group);
    }
    std::int16_t ordinal = GetInstanceOrdinal(node);
    auto values = ReadGroup(*n, ordinal, module.view, view);
    ShowValues(*n, values);
}

// AddNode throws for a key already present. The catch lets repeated clicks add only the missing
// keys "R1KeynCk".
void KALStdCtl::AddInstanceNodes(std::int16_t& count, TreeNode& group) {
    const std::string& childLabel = gModule->view.names.childLabel;
    for (int k = 1; k <= count; ++k) {
        try {
            classTree_->AddNode(group.Key(), plat::ui::tvwChild,
                                group.Key() + "C" + std::to_string(k),
                                childLabel + std::to_string(k));
        } catch (const vb::Error&) {
            // The node is there already: repeated calls add only the missing ones.
        }
    }
}

std::int16_t KALStdCtl::GetInstanceOrdinal(const TreeNode& node) const {
    if (!node.Parent()) return 1;
    // k comes from the node's key "...Ck": a node added after other nodes (a group that grew)
    // has no fixed distance from its siblings in the node collection.
    const std::string& key = node.Key();
    // The prefix "R1Key" contains no 'C', so the last 'C' is the separator. "R1Key8C3", for
    // example, gives 3. A key with no number, or one outside 1..32767, falls back to the first
    // instance.
    auto c = key.rfind('C');
    auto k = c == std::string::npos ? std::nullopt : NumberAt(key, c + 1);
    if (!k || *k < 1 || *k > 32767) return 1;
    return static_cast<std::int16_t>(*k);
}

void KALStdCtl::ShowValues(int group, const std::vector<Variant>& values) {
    const SlotTable& labels = gModule->view.labels[static_cast<std::size_t>(group - 1)];
    dataList_->ClearItems();
    // There is one row per label slot. Values past the end of values leave their row's value
    // empty, and a failing step skips only its own row.
    for (std::size_t i = 0; i < labels.size(); ++i) {
        vb::ResumeNext onError;
        plat::ui::ListItem* item = nullptr;
        onError([&] { item = &dataList_->AddItem(SlotText(labels[i])); });
        if (!item) continue;
        std::string text;
        if (i < values.size())
            onError([&] { text = values[i].IsEmpty() ? "" : vb::CStr(values[i]); });
        onError([&] { item->SetSubItem(1, text); });
    }
}

}  // namespace kal::basics
