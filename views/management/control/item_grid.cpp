/*
 * Builds the three-column item grid in the order the view's Initialize calls these steps: widths
 * from the grid's width, a centred header row, the data rows, then the alternating colours.
 * FillItemGrid inserts each row ahead of the designed empty row and removes that row at the end.
 * Along the way it grows multi-line rows through FitRowToLines and merges equal group cells down
 * column 0. PaintItemRows then colours rows 1 to the last.
 */
#include "views/management/control/item_grid.h"

#include <array>

#include "platform/automation/vb.h"
#include "views/common/grid_look.h"

namespace kal::management {

using namespace win;

void SetItemColumns(plat::ui::FlexGrid& grid) {
    // With the designed width of 11500 this gives 2300, 4025 and 5750, the widths the view's tests
    // expect.
    double width = grid.Width();
    grid.SetColWidth(kGroupCol, vb::CLng(Variant(width * 0.2)));
    grid.SetColWidth(kLabelCol, vb::CLng(Variant(width * 0.35)));
    grid.SetColWidth(kValueCol, vb::CLng(Variant(width * 0.5)));
}

void SetItemHeader(plat::ui::FlexGrid& grid, ManagementTemplate& view,
                   const std::function<void()>& formatCell) {
    auto [item, value] = view.Texts(901, "Item", 902, "Value");
    grid.SetTextArray(views::CellIndex(grid, 0, kLabelCol), item);
    grid.SetTextArray(views::CellIndex(grid, 0, kValueCol), value);
    grid.SetRow(0);
    for (int col : {kGroupCol, kLabelCol, kValueCol}) {
        grid.SetCol(col);
        grid.SetCellAlignment(plat::ui::flexAlignCenterCenter);
        if (formatCell) formatCell();
    }
}

void FillItemGrid(plat::ui::FlexGrid& grid, ManagementTemplate& view,
                  const ManagementValues& values, std::int16_t& rowCounter, const ItemRows& rows) {
    std::array<std::string, kManagementGroups.size()> groups;
    // Asked once; when the provider cannot be opened, all four group names fall back to their
    // English texts.
    bool resources = view.OpenResourceProvider();
    for (std::size_t g = 0; g < groups.size(); ++g) {
        LONG id = kManagementGroups[g].labelId;
        groups[g] = resources ? view.ResourceString(id) : std::string(kManagementGroups[g].english);
    }
    for (const ManagementItem& item : kManagementItems) {
        if (!rows.ownerStringRow && item.ordinal == kOwnerStringItem) continue;
        if (!rows.shown(item)) continue;
        std::string label = view.Text(item.labelId, item.english);
        const std::string& value = values[static_cast<std::size_t>(item.ordinal - 1)];
        if (rows.beforeRow) rows.beforeRow(rowCounter);
        // Row rowCounter + 1 puts each item just after the header and the rows added before it, so
        // the designed empty row is pushed down and ends up last.
        grid.AddItem(groups[static_cast<std::size_t>(item.group)] + "\t" + label + "\t" + value,
                     LONG{rowCounter} + 1);
        rowCounter = static_cast<std::int16_t>(rowCounter + 1);
        // After the increment, rowCounter is the index of the row just added.
        if (item.fitted) FitRowToLines(grid, rowCounter, value);
    }
    grid.SetMergeCells(plat::ui::flexMergeFree);
    grid.SetMergeCol(kGroupCol, true);
    grid.SetMergeRow(0, true);
    grid.SetColAlignment(plat::ui::flexAlignLeftCenter);
    // Removes the designed empty row, which is now the last one.
    grid.SetRows(grid.Rows() - 1);
    for (LONG r = 1; r < grid.Rows(); ++r) {
        grid.SetRow(r);
        grid.SetCol(kLabelCol);
        grid.SetCellAlignment(plat::ui::flexAlignLeftTop);
        grid.SetCol(kGroupCol);
        views::GroupCellColors(grid, rows.groupForeColor);
    }
}

void FitRowToLines(plat::ui::FlexGrid& grid, std::int16_t row, const std::string& value) {
    LONG lines = 1;
    // Counts CR LF pairs only: "a\r\n\r\nb\r\nc" gives 4 lines, "NB\r\n" gives 2, and "1\r2\n3"
    // stays at 1.
    for (std::size_t at = value.find("\r\n"); at != std::string::npos;
         at = value.find("\r\n", at + 1))
        ++lines;
    grid.SetCol(kValueCol);
    grid.SetRow(row);
    grid.SetCellAlignment(plat::ui::flexAlignLeftTop);
    grid.SetRowHeight(row, lines * grid.RowHeight(row));
}

void PaintItemRows(plat::ui::FlexGrid& grid) {
    for (LONG r = 1; r < grid.Rows(); ++r) {
        grid.SetRow(r);
        for (int col : {kLabelCol, kValueCol}) {
            grid.SetCol(col);
            grid.SetCellBackColor(views::AlternateRowColors(r));
        }
    }
}

}  // namespace kal::management
