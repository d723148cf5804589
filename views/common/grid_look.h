// The look that every grid view shares: cell numbers for TextArray, the group cell of column 0
// and the alternating colours of data rows.
#pragma once

#include <cstdint>

#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"

namespace kal::views {

inline constexpr win::LONG kGroupCellBackColor = plat::ui::Rgb(129, 148, 190);
inline constexpr win::LONG kGroupCellForeColor = plat::ui::Rgb(255, 255, 255);
inline constexpr int kGroupCellAlignment = plat::ui::flexAlignCenterTop;
inline constexpr win::LONG kLightRowColor = plat::ui::Rgb(242, 245, 254);
inline constexpr win::LONG kDarkRowColor = plat::ui::Rgb(205, 212, 230);
// System colours as a grid takes them: the button face and the button text.
inline constexpr win::LONG kButtonFaceColor = static_cast<win::LONG>(0x8000000F);
inline constexpr win::LONG kButtonTextColor = static_cast<win::LONG>(0x80000012);

// The number of cell (row, col) for TextArray: row x Cols + col. 32-bit, so that a three-column
// grid is not limited to 10922 rows; a number beyond the 32-bit range raises error 6.
std::int32_t CellIndex(const plat::ui::FlexGrid& grid, std::int32_t row, std::int32_t col);

// The group cell's colours and alignment on the grid's current cell; the summary view writes its
// group names in another colour.
void GroupCellColors(plat::ui::FlexGrid& grid, win::LONG foreColor = kGroupCellForeColor);

// The back colour of data row r: light for odd rows (row 1 first), darker for even ones.
constexpr win::LONG AlternateRowColors(std::int32_t row) {
    return row % 2 != 0 ? kLightRowColor : kDarkRowColor;
}

}  // namespace kal::views
