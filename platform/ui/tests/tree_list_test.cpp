/*
 * Tests the tree view and list view through their public calls and their rendered text. Lines
 * renders a control into strings so a whole layout can be compared at once. ErrorOf turns a raised
 * vb::Error into its number, and gives 0 when the step does not raise, so refusals are checked as
 * plain values. The tree tests cover placement by relationship, lookup by key and by index, and
 * the "click" and "edit" actions with their handlers. The list test covers columns, sub-items, the
 * report view and label editing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/automation/vberror.h"
#include "platform/ui/listview.h"
#include "platform/ui/treeview.h"

namespace {

using namespace plat::ui;

// Starting at indent 0 puts the control's own line first and its entries two spaces in, as the
// expected lines show.
std::vector<std::string> Lines(const Control& control) {
    std::vector<std::string> lines;
    control.Render(lines, 0);
    return lines;
}

// Only vb::Error is turned into a number; any other exception leaves the step and fails the test.
long ErrorOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const win::vb::Error& e) {
        return e.Number();
    }
    return 0;
}

// Traced placement: B is the last root, then A goes first, ahead of B. B2 becomes B's child, B1
// goes before B2 and B3 after it. The keyless node goes right after A, and B0 goes first on B3's
// level, ahead of B1.
TEST(TreeView, NodesTakeTheirPlaceByRelativeAndKeepTheirAddingOrderInTheCollection) {
    TreeView tree("tvw", {0, 0, 4020, 6700});
    tree.AddNode("", tvwLast, "B", "b");
    tree.AddNode("", tvwFirst, "A", "a");
    tree.AddNode("B", tvwChild, "B2", "b2");
    tree.AddNode("B2", tvwPrevious, "B1", "b1");
    tree.AddNode("B2", tvwNext, "B3", "b3");
    tree.AddNode("A", tvwNext, "", "keyless");
    tree.AddNode("B3", tvwFirst, "B0", "b0");
    EXPECT_EQ(Lines(tree),
              (std::vector<std::string>{
                  "TreeView tvw 0,0 4020x6700: tree lines, label edit automatic, 7 nodes",
                  "  A \"a\"",
                  "  (no key) \"keyless\"",
                  "  B \"b\"",
                  "    B0 \"b0\"",
                  "    B1 \"b1\"",
                  "    B2 \"b2\"",
                  "    B3 \"b3\"",
              }));
    // "b2" finds "B2" because keys ignore case. Index 3 is its adding order, not its place in the
    // tree.
    EXPECT_EQ(tree.FindNode("b2")->Index(), 3) << "keys without regard to case; index by adding";
    // B0 was the seventh node added, so it is index 7 even though it shows first under B.
    EXPECT_EQ(tree.NodeAt(7).Key(), "B0");
    // Child gives the first node on B's level, which is B0 because tvwFirst put it there.
    EXPECT_EQ(tree.FindNode("B")->Child()->Key(), "B0");
    EXPECT_EQ(tree.FindNode("B1")->Next()->Key(), "B2");
    EXPECT_EQ(tree.FindNode("B3")->Next(), nullptr);
    EXPECT_EQ(tree.FindNode("B2")->Parent()->Key(), "B");

    // "b1" clashes with the existing "B1" when case is ignored, so the add raises before anything
    // changes.
    EXPECT_EQ(ErrorOf([&] { tree.AddNode("B", tvwChild, "b1", "again"); }), kErrKeyNotUnique);
    EXPECT_EQ(ErrorOf([&] { tree.AddNode("Nope", tvwChild, "C", "c"); }), kErrElementNotFound);
    // The count is 7, so 8 is out of bounds and raises 35600.
    EXPECT_EQ(ErrorOf([&] { tree.NodeAt(8); }), 35600);
    EXPECT_EQ(tree.NodeCount(), 7) << "a refused node is not added";
}

TEST(TreeView, ClicksAndLabelEdits) {
    TreeView tree("tvw", {});
    tree.AddNode("", tvwLast, "R1", "one");
    std::vector<std::string> seen;
    tree.OnNodeClick([&](TreeNode& node) { seen.push_back("click " + node.Key()); });
    int cancelBefore = 0, cancelAfter = 0;
    tree.OnBeforeLabelEdit([&](int& cancel) {
        cancel = cancelBefore;
        seen.push_back("before");
    });
    tree.OnAfterLabelEdit([&](int& cancel, std::string& text) {
        cancel = cancelAfter;
        seen.push_back("after " + text);
    });

    // Act gives "" when the handler runs to its end.
    EXPECT_EQ(tree.Act("click", "R1"), "");
    EXPECT_EQ(tree.SelectedItem()->Key(), "R1");
    EXPECT_EQ(tree.Act("click", "R9"), "there is no node R9 in tvw");
    // The first word names the node and the rest is the new text.
    EXPECT_EQ(tree.Act("edit", "R1 new name"), "");
    EXPECT_EQ(tree.FindNode("R1")->Text(), "new name");
    // The after-handler sees the typed text, but its cancel keeps the old label.
    cancelAfter = 1;
    EXPECT_EQ(tree.Act("edit", "R1 refused"), "");
    EXPECT_EQ(tree.FindNode("R1")->Text(), "new name");
    // A cancel in the before-handler ends the edit before the after-handler runs, so the last
    // entry in seen is "before" alone.
    cancelBefore = 1;
    EXPECT_EQ(tree.Act("edit", "R1 never"), "");
    EXPECT_EQ(seen, (std::vector<std::string>{"click R1", "before", "after new name", "before",
                                              "after refused", "before"}));

    // An edit whose handler clears the tree ends without a node to rename.
    tree.OnAfterLabelEdit([&](int&, std::string&) { tree.ClearNodes(); });
    // The after-handler clears the tree. The label is looked up again after it, finds nothing, and
    // the edit ends with "".
    cancelBefore = 0;
    EXPECT_EQ(tree.Act("edit", "R1 gone"), "");
    EXPECT_EQ(tree.NodeCount(), 0);
    tree.AddNode("", tvwLast, "R1", "one");

    // An error raised inside the handler becomes Act's outcome as "error N: description".
    tree.OnNodeClick([](TreeNode&) { win::vb::Raise(win::vb::vbErrObjectNotSet); });
    EXPECT_EQ(tree.Act("click", "R1"), "error 91: Object variable or With block variable not set");
    // With manual editing, Act refuses the edit before any handler runs.
    tree.SetLabelEdit(tvwManual);
    EXPECT_EQ(tree.Act("edit", "R1 x"), "the labels of tvw are not edited by hand");
}

TEST(ListView, SubItemsFollowTheColumnsAndTheReportShowsThem) {
    ListView list("lvw", {3960, 0, 7510, 6700});
    ListItem& item = list.AddItem("Manufacturer");
    // With no columns there is no sub-item index to set.
    EXPECT_EQ(ErrorOf([&] { item.SetSubItem(1, "x"); }), kErrInvalidPropertyValue) << "no columns";
    list.AddColumn("Attribute", list.Width() / 2);
    list.AddColumn("Value", list.Width() / 2);
    item.SetSubItem(1, "KALVORN");
    // With two columns, only sub-item 1 is valid; 0 and 2 both fail.
    EXPECT_EQ(ErrorOf([&] { item.SetSubItem(2, "x"); }), kErrInvalidPropertyValue);
    EXPECT_EQ(ErrorOf([&] { (void)item.SubItem(0); }), kErrInvalidPropertyValue);
    list.AddItem("Product", "P");
    // "p" clashes with "P" when case is ignored.
    EXPECT_EQ(ErrorOf([&] { list.AddItem("again", "p"); }), kErrKeyNotUnique);

    EXPECT_EQ(Lines(list)[1], "  1 \"Manufacturer\"") << "not a report: texts alone";
    list.SetView(lvwReport);
    // Each column is half of the width 7510, which gives 3755.
    EXPECT_EQ(Lines(list),
              (std::vector<std::string>{
                  "ListView lvw 3960,0 7510x6700: report, label edit automatic, 2 items",
                  "  columns: \"Attribute\" 3755 | \"Value\" 3755",
                  "  1 \"Manufacturer\" | \"KALVORN\"",
                  "  2 \"Product\" | \"\"",
              }));
    // Headers rebuilt: the items keep their sub-items.
    list.ClearColumns();
    // Fractional widths render with their fraction, as 100.5.
    list.AddColumn("A", 100.5f);
    list.AddColumn("V", 100.5f);
    EXPECT_EQ(Lines(list)[1], "  columns: \"A\" 100.5 | \"V\" 100.5");
    EXPECT_EQ(item.SubItem(1), "KALVORN");

    // The list holds 2 items, so item 3 is not found.
    EXPECT_EQ(list.Act("edit", "3"), "there is no item 3 in lvw");
    EXPECT_EQ(list.Act("edit", "2 Name"), "");
    EXPECT_EQ(list.ItemAt(2).Text(), "Name");
    list.OnBeforeLabelEdit([](int& cancel) { cancel = 1; });
    EXPECT_EQ(list.Act("edit", "2 Other"), "");
    EXPECT_EQ(list.ItemAt(2).Text(), "Name");
    // A handler that empties the list ends the edit; nothing is left to rename.
    list.OnBeforeLabelEdit([&](int&) { list.ClearItems(); });
    EXPECT_EQ(list.Act("edit", "2 Gone"), "");
    EXPECT_EQ(list.ItemCount(), 0);
}

}  // namespace
