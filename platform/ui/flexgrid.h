// The hierarchical flex grid: a table of text cells with fixed (header) rows and columns, a
// current cell that the cell-format members act on, per-column widths and alignments, row
// heights, merging of neighbouring equal cells, and a window with a vertical scroll bar. Members
// fail as the control raises them: vb::Error 30009 "Invalid Row value", 30010 "Invalid Col
// value", 381 "Invalid property array index", 380 "Invalid property value".
//
// The grid's window handles WM_VSCROLL as the control does (the top row follows the bar) and
// ignores WM_MOUSEWHEEL, as the control does; views add wheel scrolling by subclassing.
//
// User actions (Act): "wheel DELTA [KEYS]" turns the mouse wheel over the grid (120 a notch,
// positive away from the user; KEYS the MK_ bits held); "scroll up|down|pageup|pagedown|top|
// bottom" clicks the vertical scroll bar.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/dispatch.h"
#include "platform/automation/variant.h"
#include "platform/ui/controls.h"
#include "platform/ui/window.h"

namespace plat::ui {

// MergeCells.
inline constexpr int flexMergeNever = 0;
inline constexpr int flexMergeFree = 1;
inline constexpr int flexMergeRestrictRows = 2;
inline constexpr int flexMergeRestrictColumns = 3;
inline constexpr int flexMergeRestrictAll = 4;

// Alignments of ColAlignment and CellAlignment.
inline constexpr int flexAlignLeftTop = 0;
inline constexpr int flexAlignLeftCenter = 1;
inline constexpr int flexAlignLeftBottom = 2;
inline constexpr int flexAlignCenterTop = 3;
inline constexpr int flexAlignCenterCenter = 4;
inline constexpr int flexAlignCenterBottom = 5;
inline constexpr int flexAlignRightTop = 6;
inline constexpr int flexAlignRightCenter = 7;
inline constexpr int flexAlignRightBottom = 8;
inline constexpr int flexAlignGeneral = 9;

// ScrollBars.
inline constexpr int flexScrollBarNone = 0;
inline constexpr int flexScrollBarHorizontal = 1;
inline constexpr int flexScrollBarVertical = 2;
inline constexpr int flexScrollBarBoth = 3;

inline constexpr win::LONG kErrInvalidRowValue = 30009;
inline constexpr win::LONG kErrInvalidColValue = 30010;
inline constexpr win::LONG kErrInvalidArrayIndex = 381;

// Members that some callers name only by their dispatch identifier.
inline constexpr win::DISPID kFlexDispScrollBars = 26;
inline constexpr win::DISPID kFlexDispGridColor = 36;

// A cell's own format; kDefaultColor and kColumnAlignment mean "not set": the grid's colours,
// the column's alignment.
inline constexpr int kColumnAlignment = -1;
struct CellFormat {
    win::LONG backColor = kDefaultColor;
    win::LONG foreColor = kDefaultColor;
    int alignment = kColumnAlignment;
    friend bool operator==(const CellFormat&, const CellFormat&) = default;
};

class FlexGrid : public Control {
  public:
    FlexGrid(std::string name, Rect bounds, win::LONG rows = 2, win::LONG cols = 2,
             win::LONG fixedRows = 1, win::LONG fixedCols = 1);
    ~FlexGrid() override;
    std::string_view Kind() const override { return "MSHFlexGrid"; }

    // Rows and Cols, fixed ones included. Growing adds empty cells; shrinking drops the last
    // rows or columns with their texts and formats, and moves the current cell and the top row
    // inside. A count below the fixed count raises 380.
    win::LONG Rows() const { return static_cast<win::LONG>(rows_.size()); }
    void SetRows(win::LONG rows);
    win::LONG Cols() const { return cols_; }
    void SetCols(win::LONG cols);
    win::LONG FixedRows() const { return fixedRows_; }
    void SetFixedRows(win::LONG rows);
    win::LONG FixedCols() const { return fixedCols_; }
    void SetFixedCols(win::LONG cols);

    // The first scrollable row shown below the fixed rows. A row that does not exist raises
    // 30009; an existing one is taken as near as the scroll range allows (a fixed row gives the
    // first scrollable row, a row of the last page the last page's top).
    win::LONG TopRow() const { return topRow_; }
    void SetTopRow(win::LONG row);

    // The current cell.
    win::LONG Row() const { return row_; }
    void SetRow(win::LONG row);
    win::LONG Col() const { return col_; }
    void SetCol(win::LONG col);

    // The cell numbered row x Cols + col.
    std::string TextArray(win::LONG index) const;
    void SetTextArray(win::LONG index, std::string text);
    std::string TextMatrix(win::LONG row, win::LONG col) const;
    void SetTextMatrix(win::LONG row, win::LONG col, std::string text);

    // The current cell's format. The alignment read back is the column's when the cell has
    // none of its own; colours read back kDefaultColor when not set.
    win::LONG CellBackColor() const { return Format(row_, col_).backColor; }
    void SetCellBackColor(win::LONG color) { Format(row_, col_).backColor = color; }
    win::LONG CellForeColor() const { return Format(row_, col_).foreColor; }
    void SetCellForeColor(win::LONG color) { Format(row_, col_).foreColor = color; }
    int CellAlignment() const;
    void SetCellAlignment(int alignment);
    // Any cell's own format, as set.
    const CellFormat& FormatAt(win::LONG row, win::LONG col) const;

    // Column widths in twips (-1: the default width).
    win::LONG ColWidth(win::LONG col) const;
    void SetColWidth(win::LONG col, win::LONG twips);
    int ColAlignment(win::LONG col) const;
    void SetColAlignment(win::LONG col, int alignment);
    // Without a column: every column.
    void SetColAlignment(int alignment);

    // Row heights in twips; a row that was never given one has the font's height.
    win::LONG RowHeight(win::LONG row) const;
    void SetRowHeight(win::LONG row, win::LONG twips);

    int MergeCells() const { return mergeCells_; }
    void SetMergeCells(int mode);
    bool MergeCol(win::LONG col) const;
    void SetMergeCol(win::LONG col, bool merge);
    bool MergeRow(win::LONG row) const;
    void SetMergeRow(win::LONG row, bool merge);
    // Whether the cell shows as one with the cell above (left) under the merge settings: equal
    // texts, the column's (row's) flag, the mode's restriction; never across the boundary
    // between fixed and scrollable rows (columns).
    bool MergedWithAbove(win::LONG row, win::LONG col) const;
    bool MergedWithLeft(win::LONG row, win::LONG col) const;

    // A row given as one text, columns separated by tabs (further fields are dropped), inserted
    // at `index` (0 to Rows) or added at the end.
    void AddItem(std::string_view item, std::optional<win::LONG> index = std::nullopt);

    win::HWND hWnd() const { return window_.Handle(); }
    // The extender's size in twips, as the container sees it.
    float Width() const { return static_cast<float>(Bounds().width); }
    float Height() const { return static_cast<float>(Bounds().height); }

    int ScrollBars() const { return scrollBars_; }
    void SetScrollBars(int bars);
    win::LONG GridColor() const { return gridColor_; }
    void SetGridColor(win::LONG color) { gridColor_ = color; }
    // The members known by number (kFlexDispScrollBars, kFlexDispGridColor); another number
    // raises 438.
    win::Variant Member(win::DISPID id) const;
    void SetMember(win::DISPID id, const win::Variant& value);

    std::string Act(std::string_view verb, std::string_view argument) override;
    // A line per row; a row whose height differs from the font's names it.
    void Render(std::vector<std::string>& lines, int indent) const override;

  protected:
    std::string Describe() const override;

  private:
    struct GridRow {
        std::vector<std::string> texts;
        std::vector<CellFormat> formats;
        win::LONG height = -1;  // the font's
        bool merge = false;
    };
    struct GridCol {
        win::LONG width = -1;
        int alignment = flexAlignGeneral;
        bool merge = false;
    };

    void CheckRow(win::LONG row) const;
    void CheckCol(win::LONG col) const;
    CellFormat& Format(win::LONG row, win::LONG col);
    const CellFormat& Format(win::LONG row, win::LONG col) const;
    GridRow NewRow() const;
    win::LONG DefaultRowHeight() const;
    // Rows that fit below the fixed rows at the font's height, at least 1.
    win::LONG PageRows() const;
    win::LONG LastTopRow() const;
    // Puts the scroll bar in step with the rows, the page and the top row.
    void UpdateScrollBar();
    win::LRESULT OnMessage(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
    std::string RenderCell(win::LONG row, win::LONG col) const;

    win::LONG cols_;
    win::LONG fixedRows_;
    win::LONG fixedCols_;
    std::vector<GridRow> rows_;
    std::vector<GridCol> columns_;
    win::LONG topRow_;
    win::LONG row_;
    win::LONG col_;
    int mergeCells_ = flexMergeNever;
    int scrollBars_ = flexScrollBarBoth;
    win::LONG gridColor_ = Rgb(192, 192, 192);
    // Last, so that the window and its message handling go before the grid's state.
    Window window_;
};

}  // namespace plat::ui
