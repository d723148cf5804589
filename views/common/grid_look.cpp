/*
 * Computes TextArray cell numbers with an overflow check and gives the grid's current cell the
 * group-cell look; both work only on the grid passed in.
 */
#include "views/common/grid_look.h"

#include <limits>

#include "platform/automation/vberror.h"

namespace kal::views {

std::int32_t CellIndex(const plat::ui::FlexGrid& grid, std::int32_t row, std::int32_t col) {
    // Multiplying in 64 bits lets the check below see a product past the 32-bit range instead of a
    // wrapped one.
    std::int64_t index = std::int64_t{row} * grid.Cols() + col;
    if (index > std::numeric_limits<std::int32_t>::max() ||
        index < std::numeric_limits<std::int32_t>::min()) {
        win::vb::Raise(win::vb::vbErrOverflow, "Overflow");
    }
    return static_cast<std::int32_t>(index);
}

void GroupCellColors(plat::ui::FlexGrid& grid, win::LONG foreColor) {
    grid.SetCellBackColor(kGroupCellBackColor);
    grid.SetCellForeColor(foreColor);
    grid.SetCellAlignment(kGroupCellAlignment);
}

}  // namespace kal::views
