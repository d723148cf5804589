/*
 * Implements the tree view. The nodes vector owns every node in adding order, while roots_ and
 * each node's children_ hold non-owning pointers in display order. AddNode checks the
 * relationship, the relative and the key before it changes anything, then inserts into the chosen
 * level; FindNode scans the collection. Act turns user actions into selection and events. RunEvent
 * turns a raised vb::Error into the action's text, and RunLabelEdit runs the before/after
 * label-edit pair that the list view also uses. Render walks the levels recursively, two spaces
 * deeper per level.
 */
#include "platform/ui/treeview.h"

#include <algorithm>

#include "platform/automation/vberror.h"
#include "platform/base/codepage.h"
#include "platform/base/winpath.h"

namespace plat::ui {

namespace {

// "KEY REST": the first word and what follows it.
std::pair<std::string_view, std::string_view> SplitWord(std::string_view text) {
    // Splits at the first space only: "R1 new name" gives "R1" and "new name", and "R1" gives "R1"
    // and "". A leading space leaves the key empty.
    auto gap = text.find(' ');
    if (gap == std::string_view::npos) return {text, {}};
    return {text.substr(0, gap), text.substr(gap + 1)};
}

}  // namespace

// Only vb::Error is caught; any other exception propagates to the caller.
std::string RunEvent(const std::function<void()>& handler) {
    try {
        handler();
        return {};
    } catch (const win::vb::Error& e) {
        return "error " + std::to_string(e.Number()) + ": " + e.Description();
    }
}

std::string RunLabelEdit(const std::function<void(int&)>& before,
                         const std::function<void(int&, std::string&)>& after,
                         std::string_view typed, const std::function<std::string*()>& label) {
    // One cancel flag is shared by both handlers. The after-handler starts from 0, because a
    // non-zero value from the before-handler ends the edit first.
    int cancel = 0;
    if (before) {
        std::string failed = RunEvent([&] { before(cancel); });
        if (!failed.empty()) return failed;
    }
    if (cancel) return {};
    // The label is found only after the before-handler, because that handler may have removed the
    // node.
    std::string* text = label();
    if (!text) return {};
    // An empty typed text keeps the old label. Otherwise the UTF-8 input is converted, since
    // labels are held as ANSI.
    std::string newString = typed.empty() ? *text : win::Utf8ToAnsi(typed);
    if (after) {
        std::string failed = RunEvent([&] { after(cancel, newString); });
        if (!failed.empty()) return failed;
    }
    // The label is looked up again after the after-handler for the same reason. The assignment
    // inside the condition writes only if the node still exists.
    if (!cancel && (text = label())) *text = std::move(newString);
    return {};
}

// Finds this node on its parent's level by a linear search and returns the pointer after it.
TreeNode* TreeNode::Next() const {
    const auto& level = tree_.Level(parent_);
    auto at = std::find(level.begin(), level.end(), this);
    if (at == level.end() || at + 1 == level.end()) return nullptr;
    return *(at + 1);
}

TreeView::TreeView(std::string name, Rect bounds) : Control(std::move(name), bounds) {}

TreeView::~TreeView() = default;

TreeNode& TreeView::AddNode(std::string_view relative, int relationship, std::string key,
                            std::string text) {
    // The range check relies on the relationships being the contiguous values 0 to 4.
    if (relationship < tvwFirst || relationship > tvwChild) {
        win::vb::Raise(win::vb::vbErrInvalidProcedureCall);
    }
    TreeNode* anchor = nullptr;
    if (!relative.empty()) {
        anchor = FindNode(relative);
        if (!anchor) win::vb::Raise(kErrElementNotFound, "Element not found");
    }
    // An empty key skips the uniqueness check, so any number of keyless nodes may exist.
    if (!key.empty() && FindNode(key)) {
        win::vb::Raise(kErrKeyNotUnique, "Key is not unique in collection");
    }
    TreeNode* parent = nullptr;
    std::size_t place = 0;
    // Without a relative, every relationship but tvwFirst, including tvwChild, appends the node as
    // the last root.
    if (!anchor) {
        place = relationship == tvwFirst ? 0 : roots_.size();
    } else if (relationship == tvwChild) {
        parent = anchor;
        place = anchor->children_.size();
    } else {
        // The sibling relationships use the anchor's own level, so the new node shares the
        // anchor's parent.
        parent = anchor->parent_;
        const auto& level = Level(parent);
        // The anchor is always on its parent's level, so `at` is its position there.
        auto at =
            static_cast<std::size_t>(std::find(level.begin(), level.end(), anchor) - level.begin());
        switch (relationship) {
            case tvwFirst:
                place = 0;
                break;
            case tvwLast:
                place = level.size();
                break;
            case tvwNext:
                place = at + 1;
                break;
            default:
                place = at;
                break;  // tvwPrevious
        }
    }
    // The index is the count before the push plus one, so it matches the node's position in
    // nodes_, counted from 1.
    auto node = std::unique_ptr<TreeNode>(
        new TreeNode(*this, std::move(key), std::move(text), NodeCount() + 1));
    TreeNode* added = node.get();
    added->parent_ = parent;
    auto& level = Level(parent);
    level.insert(level.begin() + static_cast<std::ptrdiff_t>(place), added);
    nodes_.push_back(std::move(node));
    return *added;
}

// An empty key never matches, so keyless nodes can be reached only by index or by walking the
// tree.
TreeNode* TreeView::FindNode(std::string_view key) const {
    if (key.empty()) return nullptr;
    for (const auto& node : nodes_) {
        if (win::EqualsNoCase(node->key_, key)) return node.get();
    }
    return nullptr;
}

TreeNode& TreeView::NodeAt(int index) const {
    if (index < 1 || index > NodeCount()) win::vb::Raise(35600, "Index out of bounds");
    return *nodes_[static_cast<std::size_t>(index - 1)];
}

// selected_ is cleared along with the vectors so it cannot point at a destroyed node. Clearing
// nodes_ destroys every node, and later indexes start again at 1.
void TreeView::ClearNodes() {
    selected_ = nullptr;
    roots_.clear();
    nodes_.clear();
}

std::string TreeView::Act(std::string_view verb, std::string_view argument) {
    // Verbs other than "click" and "edit" go to the base control.
    if (verb != "click" && verb != "edit") return Control::Act(verb, argument);
    auto [key, rest] = SplitWord(argument);
    if (key.empty()) return "which node of " + Name() + "?";
    TreeNode* node = FindNode(key);
    if (!node) return "there is no node " + std::string(key) + " in " + Name();
    if (verb == "click") {
        // The node is selected before the handler runs, so the handler sees it as SelectedItem.
        selected_ = node;
        return onNodeClick_ ? RunEvent([&] { onNodeClick_(*node); }) : std::string();
    }
    // Manual editing refuses before selecting anything.
    if (labelEdit_ != tvwAutomatic) return "the labels of " + Name() + " are not edited by hand";
    selected_ = node;
    // The lambda finds the node again by key on each call, so a node removed by a handler yields
    // null instead of a stale pointer.
    std::string_view edit = key;
    return RunLabelEdit(onBeforeLabelEdit_, onAfterLabelEdit_, rest, [&]() -> std::string* {
        TreeNode* edited = FindNode(edit);
        return edited ? &edited->text_ : nullptr;
    });
}

std::string TreeView::Describe() const {
    // Any line style other than tvwRootLines is described as tree lines.
    std::string own = lineStyle_ == tvwRootLines ? "root lines" : "tree lines";
    own += labelEdit_ == tvwAutomatic ? ", label edit automatic" : ", label edit manual";
    return own + ", " + std::to_string(nodes_.size()) + " nodes";
}

void TreeView::Render(std::vector<std::string>& lines, int indent) const {
    Control::Render(lines, indent);
    RenderLevel(roots_, lines, indent + 2);
}

void TreeView::RenderLevel(const std::vector<TreeNode*>& level, std::vector<std::string>& lines,
                           int indent) const {
    for (const TreeNode* node : level) {
        std::string line(static_cast<std::size_t>(indent), ' ');
        // Keyless nodes show as "(no key)".
        line += (node->key_.empty() ? "(no key)" : node->key_) + " " + QuoteText(node->text_);
        if (node == selected_) line += " selected";
        lines.push_back(std::move(line));
        // Children are rendered right after their parent, two spaces deeper.
        RenderLevel(node->children_, lines, indent + 2);
    }
}

}  // namespace plat::ui
