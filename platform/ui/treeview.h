// The tree view of the common controls: nodes with keys and texts in a node collection (numbered
// from 1 in the order they were added), each a root or the child of another; label editing and
// line style; the click and label-edit events. Collection calls fail as the control raises
// them (vb::Error 35601 "Element not found", 35602 "Key is not unique in collection").
//
// User actions (Act): "click KEY" selects the node and raises NodeClick; "edit KEY [TEXT]"
// begins editing its label (automatic label editing only): BeforeLabelEdit may cancel, else the
// user ends the edit with TEXT (the old text when none) and AfterLabelEdit may cancel the change.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/controls.h"

namespace plat::ui {

// Relationships of a new node to its relative.
inline constexpr int tvwFirst = 0;
inline constexpr int tvwLast = 1;
inline constexpr int tvwNext = 2;
inline constexpr int tvwPrevious = 3;
inline constexpr int tvwChild = 4;
// LabelEdit.
inline constexpr int tvwAutomatic = 0;
inline constexpr int tvwManual = 1;
// LineStyle.
inline constexpr int tvwTreeLines = 0;
inline constexpr int tvwRootLines = 1;

inline constexpr win::LONG kErrElementNotFound = 35601;
inline constexpr win::LONG kErrKeyNotUnique = 35602;

class TreeView;

class TreeNode {
  public:
    TreeNode(const TreeNode&) = delete;
    TreeNode& operator=(const TreeNode&) = delete;

    const std::string& Key() const { return key_; }
    const std::string& Text() const { return text_; }  // ANSI
    void SetText(std::string text) { text_ = std::move(text); }
    // Its position in the tree's node collection, from 1.
    int Index() const { return index_; }
    TreeNode* Parent() const { return parent_; }
    // The first child; null when it has none.
    TreeNode* Child() const { return children_.empty() ? nullptr : children_.front(); }
    int Children() const { return static_cast<int>(children_.size()); }
    // The next node on the same level; null for the last.
    TreeNode* Next() const;
    const std::vector<TreeNode*>& ChildNodes() const { return children_; }

  private:
    friend class TreeView;
    TreeNode(TreeView& tree, std::string key, std::string text, int index)
        : tree_(tree), key_(std::move(key)), text_(std::move(text)), index_(index) {}

    TreeView& tree_;
    std::string key_;
    std::string text_;
    int index_;
    TreeNode* parent_ = nullptr;
    std::vector<TreeNode*> children_;
};

class TreeView : public Control {
  public:
    TreeView(std::string name, Rect bounds);
    ~TreeView() override;
    std::string_view Kind() const override { return "TreeView"; }

    // Nodes.Add: `relative` is the key of an existing node, "" for none (the node is then a
    // root, first for tvwFirst, else last). A key may be "" (no key); keys compare without
    // regard to case.
    TreeNode& AddNode(std::string_view relative, int relationship, std::string key,
                      std::string text);
    // Nodes(key); null when there is none.
    TreeNode* FindNode(std::string_view key) const;
    // Nodes(index), from 1 (error 35600 "Index out of bounds" otherwise).
    TreeNode& NodeAt(int index) const;
    int NodeCount() const { return static_cast<int>(nodes_.size()); }
    const std::vector<TreeNode*>& Roots() const { return roots_; }
    // Nodes.Clear.
    void ClearNodes();

    TreeNode* SelectedItem() const { return selected_; }
    int LabelEdit() const { return labelEdit_; }
    void SetLabelEdit(int mode) { labelEdit_ = mode; }
    int LineStyle() const { return lineStyle_; }
    void SetLineStyle(int style) { lineStyle_ = style; }

    void OnNodeClick(std::function<void(TreeNode&)> handler) { onNodeClick_ = std::move(handler); }
    void OnBeforeLabelEdit(std::function<void(int& cancel)> handler) {
        onBeforeLabelEdit_ = std::move(handler);
    }
    void OnAfterLabelEdit(std::function<void(int& cancel, std::string& newString)> handler) {
        onAfterLabelEdit_ = std::move(handler);
    }

    std::string Act(std::string_view verb, std::string_view argument) override;
    void Render(std::vector<std::string>& lines, int indent) const override;

  protected:
    std::string Describe() const override;

  private:
    friend class TreeNode;
    std::vector<TreeNode*>& Level(TreeNode* parent) { return parent ? parent->children_ : roots_; }
    const std::vector<TreeNode*>& Level(const TreeNode* parent) const {
        return parent ? parent->children_ : roots_;
    }
    void RenderLevel(const std::vector<TreeNode*>& level, std::vector<std::string>& lines,
                     int indent) const;

    std::vector<std::unique_ptr<TreeNode>> nodes_;  // the node collection, in adding order
    std::vector<TreeNode*> roots_;
    TreeNode* selected_ = nullptr;
    int labelEdit_ = tvwAutomatic;
    int lineStyle_ = tvwTreeLines;
    std::function<void(TreeNode&)> onNodeClick_;
    std::function<void(int&)> onBeforeLabelEdit_;
    std::function<void(int&, std::string&)> onAfterLabelEdit_;
};

// Runs an event handler as a user's action does: a run-time error that leaves the handler is the
// action's outcome ("error N: description"), "" when it ran to its end.
std::string RunEvent(const std::function<void()>& handler);

// A user's edit of a label, as the tree and the list view run it: BeforeLabelEdit may cancel
// it; else the typed text (the old text when none) goes through AfterLabelEdit, which may
// cancel the change. `label` finds the label anew after each handler (null: its node or item
// went meanwhile, and the edit ends). "" when done, else a handler's error.
std::string RunLabelEdit(const std::function<void(int& cancel)>& before,
                         const std::function<void(int& cancel, std::string& newString)>& after,
                         std::string_view typed, const std::function<std::string*()>& label);

}  // namespace plat::ui
