// The shared grid look: cell numbers past the old 16-bit limit, the group cell and row colours.
#include <gtest/gtest.h>

#include "platform/automation/vberror.h"
#include "platform/ui/flexgrid.h"
#include "views/common/grid_look.h"

namespace kal::views {
namespace {

using plat::ui::FlexGrid;
using plat::ui::Rect;

TEST(GridLook, CellIndexReachesEveryCellOfALargeGrid) {
    // Cases span the 16-bit limit: (10921, 2) gives 10921 x 3 + 2 = 32765, while (10999, 2) gives
    // 32999, past 32767.
    FlexGrid grid("Grid", Rect{0, 0, 11500, 6200}, 11000, 3, 1, 0);
    struct Case {
        std::int32_t row, col, index;
    } cases[] = {
        {0, 0, 0}, {1, 2, 5}, {10921, 2, 32765}, {10922, 0, 32766}, {10999, 2, 32999},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CellIndex(grid, c.row, c.col), c.index) << c.row << "," << c.col;
        // Writing through the computed number and reading back by row and column shows that the
        // number names that very cell.
        grid.SetTextArray(CellIndex(grid, c.row, c.col), "r" + std::to_string(c.row));
        EXPECT_EQ(grid.TextMatrix(c.row, c.col), "r" + std::to_string(c.row));
    }
    try {
        // 0x7FFFFFFF x 3 is past the 32-bit range, so CellIndex raises overflow rather than
        // returning a wrapped number.
        CellIndex(grid, 0x7FFFFFFF, 0);
        FAIL() << "a number past the 32-bit range";
    } catch (const win::vb::Error& e) {
        EXPECT_EQ(e.Number(), win::vb::vbErrOverflow);
    }
}

TEST(GridLook, GroupCellAndAlternateRows) {
    FlexGrid grid("Grid", Rect{0, 0, 11500, 6200}, 3, 3, 1, 0);
    grid.SetRow(2);
    grid.SetCol(0);
    // With no colour given, the fore colour defaults to the group colour, and only the current
    // cell (2, 0) takes the format.
    GroupCellColors(grid);
    EXPECT_EQ(grid.FormatAt(2, 0),
              (plat::ui::CellFormat{plat::ui::Rgb(129, 148, 190), plat::ui::Rgb(255, 255, 255),
                                    plat::ui::flexAlignCenterTop}));
    EXPECT_EQ(grid.FormatAt(1, 0), plat::ui::CellFormat{}) << "only the current cell";

    EXPECT_EQ(AlternateRowColors(1), plat::ui::Rgb(242, 245, 254)) << "the first data row is light";
    EXPECT_EQ(AlternateRowColors(2), plat::ui::Rgb(205, 212, 230));
    // Row 10923 is odd, so it is light: the colour depends only on parity, even far past the rows
    // a 16-bit cell number could reach.
    EXPECT_EQ(AlternateRowColors(10923), plat::ui::Rgb(242, 245, 254));
}

}  // namespace
}  // namespace kal::views
