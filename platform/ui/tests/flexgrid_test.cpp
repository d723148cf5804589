// The flex grid model: its shape and cells, the current cell's formats, merging, AddItem, and
// its window's vertical scroll bar.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/automation/vb.h"
#include "platform/ui/flexgrid.h"

namespace {

using namespace plat::ui;
using win::LONG;

// 12-point rows are 300 twips; 6200 twips less the header leave room for 19 rows.
std::unique_ptr<FlexGrid> MakeGrid(LONG rows = 7, LONG cols = 3) {
    // The last two arguments give one fixed row and no fixed column, as the render test's header
    // line "(1 fixed) x 3 cols (0 fixed)" shows. Row 0 is therefore the header, and TopRow never
    // goes below 1.
    auto grid = std::make_unique<FlexGrid>("Grid", Rect{0, 0, 11500, 6200}, rows, cols, 1, 0);
    grid->SetFont({"MS PGothic", 12, 128, 400});
    // Setting the same row count again lays out the bar with 300-twip rows. The scroll cases count
    // on this: 19 data rows fit before the bar appears.
    grid->SetRows(rows);  // the scroll bar follows the font from the next change on
    return grid;
}

// Runs the action and returns the number of the VB error it raises, or 0 if it raises none. Any
// other exception type passes through and fails the test.
LONG RaisedBy(const std::function<void()>& action) {
    try {
        action();
    } catch (const win::vb::Error& e) {
        return e.Number();
    }
    return 0;
}

// A nonzero result from GetScrollInfo is taken as the bar being shown. A grid whose window has no
// vertical scroll information therefore reads as hidden.
bool BarShown(const FlexGrid& grid) {
    win::SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = win::SIF_ALL;
    return win::GetScrollInfo(grid.hWnd(), win::SB_VERT, &info) != 0;
}

// The default grid is 7 rows by 3 columns, so rows run 0-6, columns 0-2 and cell numbers 0-20.
// Each case goes just past one of these ends.
TEST(FlexGrid, MembersRaiseTheControlsErrors) {
    auto holder = MakeGrid();
    FlexGrid& grid = *holder;
    struct Case {
        const char* label;
        std::function<void()> action;
        LONG error;
    } cases[] = {
        {"row below 0", [&] { grid.SetRow(-1); }, kErrInvalidRowValue},
        {"row past the last", [&] { grid.SetRow(7); }, kErrInvalidRowValue},
        {"top row past the last", [&] { grid.SetTopRow(7); }, kErrInvalidRowValue},
        {"col past the last", [&] { grid.SetCol(3); }, kErrInvalidColValue},
        {"col width of a missing col", [&] { grid.SetColWidth(3, 100); }, kErrInvalidColValue},
        {"merge flag of a missing row", [&] { grid.SetMergeRow(7, true); }, kErrInvalidRowValue},
        {"text past the last cell", [&] { grid.SetTextArray(21, "x"); }, kErrInvalidArrayIndex},
        {"text before the first cell", [&] { (void)grid.TextArray(-1); }, kErrInvalidArrayIndex},
        {"fewer rows than fixed", [&] { grid.SetRows(0); }, 380},
        {"alignment 10", [&] { grid.SetCellAlignment(10); }, 380},
        {"merge mode 5", [&] { grid.SetMergeCells(5); }, 380},
        {"insert past the end", [&] { grid.AddItem("x", 8); }, kErrInvalidRowValue},
        {"member 27", [&] { grid.SetMember(27, win::Variant(LONG{1})); }, 438},
    };
    // A case that raises nothing yields 0, which fails against its expected number instead of
    // passing silently.
    for (const auto& c : cases) {
        EXPECT_EQ(RaisedBy(c.action), c.error) << c.label;
    }
    // The failed calls left the shape alone: still 7 rows, and cell 20 is still readable.
    EXPECT_EQ(grid.Rows(), 7);
    EXPECT_EQ(grid.TextArray(20), "");
}

TEST(FlexGrid, CellsFormatsAndShapeChanges) {
    auto holder = MakeGrid(3, 3);
    FlexGrid& grid = *holder;
    // The cell number is row x Cols + col: 1 x 3 + 2 = 5 is row 1, column 2.
    grid.SetTextArray(1 * 3 + 2, "b");
    EXPECT_EQ(grid.TextMatrix(1, 2), "b") << "cell number row x Cols + col";

    // The one-argument form sets every column, as columns 1 and 2 show below. Column 0 is then
    // given its own alignment.
    grid.SetColAlignment(flexAlignLeftCenter);
    grid.SetColAlignment(0, flexAlignLeftTop);
    grid.SetRow(2);
    grid.SetCol(1);
    EXPECT_EQ(grid.CellAlignment(), flexAlignLeftCenter) << "a cell without its own: the column's";
    EXPECT_EQ(grid.CellBackColor(), kDefaultColor);
    // The Cell setters act on the current cell, here row 2, column 1, which FormatAt(2, 1) reads
    // back.
    grid.SetCellAlignment(flexAlignCenterTop);
    grid.SetCellBackColor(Rgb(1, 2, 3));
    grid.SetCellForeColor(Rgb(4, 5, 6));
    EXPECT_EQ(grid.FormatAt(2, 1), (CellFormat{Rgb(1, 2, 3), Rgb(4, 5, 6), flexAlignCenterTop}));
    EXPECT_EQ(grid.ColAlignment(0), flexAlignLeftTop);
    EXPECT_EQ(grid.ColAlignment(2), flexAlignLeftCenter);

    // Shrinking drops the last row with its format and moves the current cell inside.
    grid.SetRows(2);
    // Row was 2. With 2 rows the last index is 1, so the current row is pulled back to it.
    EXPECT_EQ(grid.Row(), 1);
    grid.SetRows(3);
    // Growing again yields a blank format: the old row 2 was dropped, not just hidden.
    EXPECT_EQ(grid.FormatAt(2, 1), CellFormat{});
    EXPECT_EQ(grid.TextMatrix(1, 2), "b");

    // AddItem: tab-separated fields from column 0, extra ones dropped; rows below move down with
    // their texts, formats and merge flags.
    grid.SetMergeRow(1, true);
    // Row 1 gets a merge flag and, at column 0, its own back colour. The checks after AddItem can
    // then see both move down to row 2 along with the text "b".
    grid.SetRow(1);
    grid.SetCol(0);
    grid.SetCellBackColor(Rgb(9, 9, 9));
    // Inserting at index 1 moves old rows 1-2 to 2-3, giving 4 rows. AddItem without an index
    // appends at the end, giving 5.
    grid.AddItem("x\ty\tz\tdropped", 1);
    grid.AddItem("tail");
    ASSERT_EQ(grid.Rows(), 5);
    std::vector<std::string> row1{grid.TextMatrix(1, 0), grid.TextMatrix(1, 1),
                                  grid.TextMatrix(1, 2)};
    EXPECT_EQ(row1, (std::vector<std::string>{"x", "y", "z"}));
    // The new row 1 has no merge flag; the flag travelled down with the old row.
    EXPECT_FALSE(grid.MergeRow(1));
    EXPECT_TRUE(grid.MergeRow(2));
    EXPECT_EQ(grid.TextMatrix(2, 2), "b");
    EXPECT_EQ(grid.FormatAt(2, 0).backColor, Rgb(9, 9, 9));
    EXPECT_EQ(grid.TextMatrix(4, 0), "tail");
    // A single field fills column 0 only; the rest of the appended row stays empty.
    EXPECT_EQ(grid.TextMatrix(4, 1), "");

    // The members known by number: scroll bars and grid colour.
    grid.SetMember(kFlexDispScrollBars, win::Variant(LONG{1}));
    grid.SetMember(kFlexDispGridColor, win::Variant(LONG{-2147483630}));
    // The value 1 written by number reads back as flexScrollBarHorizontal. The grid colour read by
    // number matches the typed property.
    EXPECT_EQ(grid.ScrollBars(), flexScrollBarHorizontal);
    EXPECT_EQ(win::vb::CLng(grid.Member(kFlexDispGridColor)), grid.GridColor());
}

TEST(FlexGrid, MergingFollowsModeFlagsAndTexts) {
    // Column 0 "A A B", column 1 "A x x": rows 1-3 are data, row 0 the header "A".
    auto holder = MakeGrid(4, 2);
    FlexGrid& grid = *holder;
    // Row 0 is the fixed header. Rows 1-3 are the data that the merge modes compare.
    const char* texts[4][2] = {{"A", "h"}, {"A", "A"}, {"A", "x"}, {"B", "x"}};
    for (LONG r = 0; r < 4; ++r)
        for (LONG c = 0; c < 2; ++c) grid.SetTextMatrix(r, c, texts[r][c]);
    // Every row and column carries its merge flag, so only the mode decides the outcome in the
    // cases below.
    for (LONG r = 0; r < 4; ++r) grid.SetMergeRow(r, true);
    grid.SetMergeCol(0, true);
    grid.SetMergeCol(1, true);

    struct Case {
        int mode;
        std::vector<std::string> marks;  // per cell: '^' with the one above, '<' with the left
    } cases[] = {
        {flexMergeNever, {"..", "..", "..", ".."}},
        // Never across the header boundary; row 1's equal pair merges across; row 3's "x" joins
        // row 2's.
        {flexMergeFree, {"..", ".<", "^.", ".^"}},
        // Column 1 merges down only where column 0 does: rows 2-3 of column 0 differ.
        {flexMergeRestrictColumns, {"..", ".<", "^.", ".."}},
        // Row 1 merges across only where row 0 does: the header row does not.
        {flexMergeRestrictRows, {"..", "..", "^.", ".^"}},
        {flexMergeRestrictAll, {"..", "..", "^.", ".."}},
    };
    for (const auto& c : cases) {
        grid.SetMergeCells(c.mode);
        std::vector<std::string> marks;
        for (LONG r = 0; r < 4; ++r) {
            std::string row;
            for (LONG col = 0; col < 2; ++col) {
                // '^' is tested first, so a cell merged both upward and leftward shows as '^'.
                row += grid.MergedWithAbove(r, col) ? '^' : grid.MergedWithLeft(r, col) ? '<' : '.';
            }
            marks.push_back(row);
        }
        EXPECT_EQ(marks, c.marks) << "mode " << c.mode;
    }

    // In Free mode, clearing only one flag stops the merge even though the texts are still equal.
    grid.SetMergeCells(flexMergeFree);
    grid.SetMergeCol(0, false);
    EXPECT_FALSE(grid.MergedWithAbove(2, 0)) << "the column's flag";
    grid.SetMergeRow(1, false);
    EXPECT_FALSE(grid.MergedWithLeft(1, 1)) << "the row's flag";
}

// With 19 data rows per page, the top of the last page is the last row index - 18. For 21 rows: 20
// - 18 = 2. For 62 rows: 61 - 18 = 43.
TEST(FlexGrid, VerticalScrollBarAndTopRow) {
    struct Case {
        LONG rows;
        bool shown;
        LONG lastTop;
    } cases[] = {
        {2, false, 1},
        {20, false, 1},  // 19 data rows fit
        {21, true, 2},
        {62, true, 43},
    };
    for (const auto& c : cases) {
        auto each = MakeGrid(c.rows);
        FlexGrid& grid = *each;
        EXPECT_EQ(BarShown(grid), c.shown) << c.rows;
        // Asking for the last row as the top is clamped to the top of the last page.
        grid.SetTopRow(c.rows - 1);
        EXPECT_EQ(grid.TopRow(), c.lastTop) << c.rows << " rows: the top of the last page";
        grid.SetTopRow(0);
        EXPECT_EQ(grid.TopRow(), 1) << "a fixed row gives the first scrollable one";
    }

    auto holder = MakeGrid(62);
    FlexGrid& grid = *holder;
    auto scroll = [&](int code) {
        win::SendMessageA(grid.hWnd(), win::WM_VSCROLL, static_cast<win::WPARAM>(code), 0);
        return grid.TopRow();
    };
    // From row 1: a line down gives 2; a page of 19 gives 21; the bottom gives 43; a line down
    // there stays at 43; a line up gives 42; the top gives 1.
    EXPECT_EQ(scroll(win::SB_LINEDOWN), 2);
    EXPECT_EQ(scroll(win::SB_PAGEDOWN), 21);
    EXPECT_EQ(scroll(win::SB_BOTTOM), 43);
    EXPECT_EQ(scroll(win::SB_LINEDOWN), 43);
    EXPECT_EQ(scroll(win::SB_LINEUP), 42);
    EXPECT_EQ(scroll(win::SB_TOP), 1);
    EXPECT_EQ(SendWheel(grid.hWnd(), -120), 0);
    EXPECT_EQ(grid.TopRow(), 1) << "the grid itself does not scroll with the wheel";
    // Act returns an empty string when it succeeds; a scroll down moves one row, as SB_LINEDOWN
    // does.
    EXPECT_EQ(grid.Act("scroll", "down"), "");
    EXPECT_EQ(grid.TopRow(), 2);

    // With 25 rows the last index is 24, so the top of the last page is 24 - 18 = 6. The top row
    // of 30 is pulled back to that.
    grid.SetTopRow(30);
    grid.SetRows(25);
    EXPECT_EQ(grid.TopRow(), 6) << "fewer rows pull the top row back";
    grid.SetScrollBars(flexScrollBarHorizontal);
    EXPECT_FALSE(BarShown(grid));
    // Once the vertical bar is gone, WM_VSCROLL leaves the top row where it was.
    EXPECT_EQ(scroll(win::SB_LINEDOWN), 6) << "no vertical bar, no scrolling";
}

TEST(FlexGrid, RendersCellsMergesAndFormats) {
    auto holder = MakeGrid(3, 3);
    FlexGrid& grid = *holder;
    grid.SetTextMatrix(0, 0, "Name");
    grid.SetTextMatrix(1, 0, "CPU");
    grid.SetTextMatrix(2, 0, "CPU");
    grid.SetTextMatrix(1, 1, "v");
    grid.SetTextMatrix(1, 2, "v");
    grid.SetColWidth(0, 2300);
    grid.SetMergeCells(flexMergeFree);
    grid.SetMergeCol(0, true);
    grid.SetMergeRow(1, true);
    grid.SetRow(1);
    grid.SetCol(0);
    grid.SetCellAlignment(flexAlignCenterTop);
    grid.SetCellBackColor(Rgb(129, 148, 190));
    grid.SetTextMatrix(2, 1, "Room 9\r\n\"B\" \\ 2");
    // Row 2 becomes three rows high, so its render line carries a height. Row 0 is set to its own
    // height and its line shows none, so a height equal to the default is not printed.
    grid.SetRowHeight(2, grid.RowHeight(2) * 3);
    grid.SetRowHeight(0, grid.RowHeight(0));  // set, but the same height
    std::vector<std::string> lines;
    grid.Render(lines, 0);
    // The back colour prints blue byte first: Rgb(129, 148, 190) gives &H00BE9481&. Text is
    // escaped C-style. Column widths left unset print as -1. '<' and '^' mark cells merged with
    // their left or upper neighbour.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "MSHFlexGrid Grid 0,0 11500x6200: 3 rows (1 fixed) x 3 cols (0 fixed), "
                         "top row 1, cell 1,0, merge 1",
                         "  columns: 2300 align 9 merge | -1 align 9 | -1 align 9",
                         "  0: \"Name\" | \"\" | \"\"",
                         "  1 merge: \"CPU\" {align 3 back &H00BE9481&} | \"v\" | <",
                         "  2 height " + std::to_string(grid.RowHeight(1) * 3) +
                             ": ^ | \"Room 9\\r\\n\\\"B\\\" \\\\ 2\" | \"\"",
                     }));
    // A verb or argument Act does not know returns a non-empty message instead of an empty string.
    EXPECT_NE(grid.Act("wheel", "many"), "");
    EXPECT_NE(grid.Act("scroll", "sideways"), "");
}

}  // namespace
