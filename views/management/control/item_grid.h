// The three-column item grid (group, item, value) that the management and summary views build
// the same way: column widths, header, item rows with merged group cells, fitted rows and the
// alternating row colours.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/flexgrid.h"
#include "views/management/management_readers.h"

namespace kal::management {

inline constexpr int kGroupCol = 0;
inline constexpr int kLabelCol = 1;
inline constexpr int kValueCol = 2;

// Columns 0, 1 and 2 at 0.2, 0.35 and 0.5 of the grid's width, to the nearest twip.
void SetItemColumns(plat::ui::FlexGrid& grid);

// "Item" and "Value" (texts 901 and 902, one decision) in row 0, and each of its three cells
// centred both ways; `formatCell` then formats each of them as the current cell.
void SetItemHeader(plat::ui::FlexGrid& grid, ManagementTemplate& view,
                   const std::function<void()>& formatCell = {});

// How a view fills the grid with the items.
struct ItemRows {
    bool ownerStringRow;  // false: the Zel editions leave the Owner String item out
    // Whether the item has a row: every item in the management view, the chosen ones in the
    // summary.
    std::function<bool(const ManagementItem&)> shown;
    // Runs before each row is added, with the rows added so far.
    std::function<void(std::int16_t rowCounter)> beforeRow;
    win::LONG groupForeColor;
};

// The item rows below the header, in catalogue order, inserted in front of the designed empty
// row, which then goes: group labels (one decision for the four), item labels (a decision
// each), values; fitted items' rows grown to their lines; group cells merged down column 0;
// every label cell left and top. `rowCounter` counts the rows added (RowCounter).
void FillItemGrid(plat::ui::FlexGrid& grid, ManagementTemplate& view,
                  const ManagementValues& values, std::int16_t& rowCounter, const ItemRows& rows);

// The value cell of `row` left and top, and the row's height times the value's lines (CR LF
// pairs plus one).
void FitRowToLines(plat::ui::FlexGrid& grid, std::int16_t row, const std::string& value);

// Columns 1 and 2 of every data row in AlternateRowColors.
void PaintItemRows(plat::ui::FlexGrid& grid);

}  // namespace kal::management
