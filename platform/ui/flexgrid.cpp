/*
 * Implements the grid on plain storage: one GridRow per row holds that row's texts, cell formats,
 * height and merge flag, and one GridCol per column holds width, alignment and merge flag. Row and
 * column counts change only through members that resize these vectors together, so each row's
 * vectors stay cols_ long. Members that change rows, fixed rows, row heights or scroll bars end in
 * UpdateScrollBar, which clamps topRow_ and pushes the range to the window. Scroll messages come
 * back through OnMessage, which moves topRow_ to the bar's position. Act turns user verbs into
 * such messages, and Render writes the grid as text lines.
 */
#include "platform/ui/flexgrid.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/automation/vb.h"
#include "platform/automation/vberror.h"

namespace plat::ui {

namespace {

using win::LONG;

constexpr LONG kInvalidPropertyValue = 380;
// The floor for a default row height in pixels, before it is converted to twips.
constexpr LONG kMinRowPixels = 16;
// Points of the container's font when the grid names none.
constexpr double kDefaultPoints = 8.25;

// Marked noreturn so that a validity check can be a single if-statement with nothing after it.
[[noreturn]] void InvalidValue() {
    win::vb::Raise(kInvalidPropertyValue, "Invalid property value");
}

void CheckAlignment(int alignment) {
    if (alignment < flexAlignLeftTop || alignment > flexAlignGeneral) InvalidValue();
}

// Formats a colour as an eight-digit hexadecimal literal in the &H...& form, e.g. 255 gives
// "&H000000FF&".
std::string ColorText(LONG color) {
    char text[16];
    std::snprintf(text, sizeof text, "&H%08X&", static_cast<unsigned>(color));
    return text;
}

// Accepts only when the whole text is one int: "-120" gives -120, while "120x" and "" give
// nothing.
std::optional<int> Number(std::string_view text) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

// Negative counts become 0, and the fixed counts are clamped to the counts, so 2 rows with 5 fixed
// gives 2 fixed rows. The current cell and top row start at the first scrollable cell. cols_ is
// initialised before the row vector is filled, which NewRow depends on.
FlexGrid::FlexGrid(std::string name, Rect bounds, LONG rows, LONG cols, LONG fixedRows,
                   LONG fixedCols)
    : Control(std::move(name), bounds),
      cols_(std::max<LONG>(cols, 0)),
      fixedRows_(std::clamp<LONG>(fixedRows, 0, std::max<LONG>(rows, 0))),
      fixedCols_(std::clamp<LONG>(fixedCols, 0, std::max<LONG>(cols, 0))),
      columns_(static_cast<std::size_t>(cols_)),
      topRow_(fixedRows_),
      row_(fixedRows_),
      col_(fixedCols_),
      window_([this](win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
          return OnMessage(message, wParam, lParam);
      }) {
    rows_.assign(static_cast<std::size_t>(std::max<LONG>(rows, 0)), NewRow());
    // When every row is fixed (2 rows, 2 fixed) row_ starts at 2 and is pulled back to 1; with no
    // rows it becomes 0.
    row_ = std::min(row_, std::max<LONG>(Rows() - 1, 0));
    col_ = std::min(col_, std::max<LONG>(cols_ - 1, 0));
    UpdateScrollBar();
}

FlexGrid::~FlexGrid() = default;

// A blank row sized to the current column count, with height -1 (the font's height) and merging
// off.
FlexGrid::GridRow FlexGrid::NewRow() const {
    GridRow row;
    row.texts.resize(static_cast<std::size_t>(cols_));
    row.formats.resize(static_cast<std::size_t>(cols_));
    return row;
}

void FlexGrid::CheckRow(LONG row) const {
    if (row < 0 || row >= Rows()) win::vb::Raise(kErrInvalidRowValue, "Invalid Row value");
}

void FlexGrid::CheckCol(LONG col) const {
    if (col < 0 || col >= cols_) win::vb::Raise(kErrInvalidColValue, "Invalid Col value");
}

// Fewer rows than the fixed count raise 380. resize drops rows from the end or appends blank ones,
// and UpdateScrollBar then clamps the top row.
void FlexGrid::SetRows(LONG rows) {
    if (rows < fixedRows_) InvalidValue();
    rows_.resize(static_cast<std::size_t>(rows), NewRow());
    row_ = std::min(row_, std::max<LONG>(rows - 1, 0));
    UpdateScrollBar();
}

// Each row's texts and formats and the column list are resized together. TextMatrix and Format
// index them after only CheckCol, so all three must stay cols_ long.
void FlexGrid::SetCols(LONG cols) {
    if (cols < fixedCols_) InvalidValue();
    cols_ = cols;
    for (auto& row : rows_) {
        row.texts.resize(static_cast<std::size_t>(cols));
        row.formats.resize(static_cast<std::size_t>(cols));
    }
    columns_.resize(static_cast<std::size_t>(cols));
    col_ = std::min(col_, std::max<LONG>(cols - 1, 0));
}

// A count equal to Rows is accepted, which leaves no scrollable rows. UpdateScrollBar then lifts
// the top row to at least the new fixed count.
void FlexGrid::SetFixedRows(LONG rows) {
    if (rows < 0 || rows > Rows()) InvalidValue();
    fixedRows_ = rows;
    UpdateScrollBar();
}

void FlexGrid::SetFixedCols(LONG cols) {
    if (cols < 0 || cols > cols_) InvalidValue();
    fixedCols_ = cols;
}

// CheckRow only rejects rows that do not exist. UpdateScrollBar then clamps the top row into the
// scroll range, so with one fixed row SetTopRow(0) leaves topRow_ at 1.
void FlexGrid::SetTopRow(LONG row) {
    CheckRow(row);
    topRow_ = row;
    UpdateScrollBar();
}

void FlexGrid::SetRow(LONG row) {
    CheckRow(row);
    row_ = row;
}

void FlexGrid::SetCol(LONG col) {
    CheckCol(col);
    col_ = col;
}

// Numbered row-major: with 3 columns, index 7 is row 2, column 1. Only the row part needs
// checking, because the remainder is always below cols_. cols_ == 0 raises 381 before any division
// by zero.
std::string FlexGrid::TextArray(LONG index) const {
    if (index < 0 || cols_ == 0 || index / cols_ >= Rows()) {
        win::vb::Raise(kErrInvalidArrayIndex, "Invalid property array index");
    }
    return TextMatrix(index / cols_, index % cols_);
}

void FlexGrid::SetTextArray(LONG index, std::string text) {
    if (index < 0 || cols_ == 0 || index / cols_ >= Rows()) {
        win::vb::Raise(kErrInvalidArrayIndex, "Invalid property array index");
    }
    SetTextMatrix(index / cols_, index % cols_, std::move(text));
}

std::string FlexGrid::TextMatrix(LONG row, LONG col) const {
    CheckRow(row);
    CheckCol(col);
    return rows_[static_cast<std::size_t>(row)].texts[static_cast<std::size_t>(col)];
}

void FlexGrid::SetTextMatrix(LONG row, LONG col, std::string text) {
    CheckRow(row);
    CheckCol(col);
    rows_[static_cast<std::size_t>(row)].texts[static_cast<std::size_t>(col)] = std::move(text);
}

// Returns a reference into the row's formats, which stays valid only until the rows or columns are
// resized.
CellFormat& FlexGrid::Format(LONG row, LONG col) {
    CheckRow(row);
    CheckCol(col);
    return rows_[static_cast<std::size_t>(row)].formats[static_cast<std::size_t>(col)];
}

const CellFormat& FlexGrid::Format(LONG row, LONG col) const {
    CheckRow(row);
    CheckCol(col);
    return rows_[static_cast<std::size_t>(row)].formats[static_cast<std::size_t>(col)];
}

const CellFormat& FlexGrid::FormatAt(LONG row, LONG col) const {
    return Format(row, col);
}

// An alignment of kColumnAlignment means the cell has none of its own, so the column's alignment
// is read back.
int FlexGrid::CellAlignment() const {
    int own = Format(row_, col_).alignment;
    return own == kColumnAlignment ? ColAlignment(col_) : own;
}

void FlexGrid::SetCellAlignment(int alignment) {
    CheckAlignment(alignment);
    Format(row_, col_).alignment = alignment;
}

LONG FlexGrid::ColWidth(LONG col) const {
    CheckCol(col);
    return columns_[static_cast<std::size_t>(col)].width;
}

// -1 stands for the default width; any value from -1 up is stored unchecked.
void FlexGrid::SetColWidth(LONG col, LONG twips) {
    CheckCol(col);
    if (twips < -1) InvalidValue();
    columns_[static_cast<std::size_t>(col)].width = twips;
}

int FlexGrid::ColAlignment(LONG col) const {
    CheckCol(col);
    return columns_[static_cast<std::size_t>(col)].alignment;
}

void FlexGrid::SetColAlignment(LONG col, int alignment) {
    CheckCol(col);
    CheckAlignment(alignment);
    columns_[static_cast<std::size_t>(col)].alignment = alignment;
}

void FlexGrid::SetColAlignment(int alignment) {
    CheckAlignment(alignment);
    for (auto& column : columns_) column.alignment = alignment;
}

LONG FlexGrid::DefaultRowHeight() const {
    double points = GetFont().size > 0 ? GetFont().size : kDefaultPoints;
    auto pixels = static_cast<LONG>(std::lround(points * 4.0 / 3.0)) + 4;
    return std::max(pixels, kMinRowPixels) * kTwipsPerPixel;
}

// A negative stored height means the font's height, so a change of font changes every such row.
LONG FlexGrid::RowHeight(LONG row) const {
    CheckRow(row);
    LONG height = rows_[static_cast<std::size_t>(row)].height;
    return height < 0 ? DefaultRowHeight() : height;
}

void FlexGrid::SetRowHeight(LONG row, LONG twips) {
    CheckRow(row);
    if (twips < -1) InvalidValue();
    rows_[static_cast<std::size_t>(row)].height = twips;
    UpdateScrollBar();
}

void FlexGrid::SetMergeCells(int mode) {
    if (mode < flexMergeNever || mode > flexMergeRestrictAll) InvalidValue();
    mergeCells_ = mode;
}

bool FlexGrid::MergeCol(LONG col) const {
    CheckCol(col);
    return columns_[static_cast<std::size_t>(col)].merge;
}

void FlexGrid::SetMergeCol(LONG col, bool merge) {
    CheckCol(col);
    columns_[static_cast<std::size_t>(col)].merge = merge;
}

bool FlexGrid::MergeRow(LONG row) const {
    CheckRow(row);
    return rows_[static_cast<std::size_t>(row)].merge;
}

void FlexGrid::SetMergeRow(LONG row, bool merge) {
    CheckRow(row);
    rows_[static_cast<std::size_t>(row)].merge = merge;
}

// Row 0 and the first scrollable row (row == fixedRows_) never merge upward, so a fixed header
// never joins the data below it. Merging also needs the column's flag and text equal to the cell
// above. In a restricted mode the check repeats one column to the left until column 0 is reached.
bool FlexGrid::MergedWithAbove(LONG row, LONG col) const {
    CheckRow(row);
    CheckCol(col);
    if (mergeCells_ == flexMergeNever || row == 0 || row == fixedRows_ || !MergeCol(col)) {
        return false;
    }
    if (TextMatrix(row - 1, col) != TextMatrix(row, col)) return false;
    bool restricted =
        mergeCells_ == flexMergeRestrictColumns || mergeCells_ == flexMergeRestrictAll;
    // A restricted column merges only where the column to its left merges too.
    return !restricted || col == 0 || MergedWithAbove(row, col - 1);
}

// Mirrors MergedWithAbove with rows and columns swapped. In a restricted mode the cell above must
// also be merged to its own left.
bool FlexGrid::MergedWithLeft(LONG row, LONG col) const {
    CheckRow(row);
    CheckCol(col);
    if (mergeCells_ == flexMergeNever || col == 0 || col == fixedCols_ || !MergeRow(row)) {
        return false;
    }
    if (TextMatrix(row, col - 1) != TextMatrix(row, col)) return false;
    bool restricted = mergeCells_ == flexMergeRestrictRows || mergeCells_ == flexMergeRestrictAll;
    return !restricted || row == 0 || MergedWithLeft(row - 1, col);
}

// Splits at tabs into the columns in order. With 2 columns, "a\tb\tc" fills "a" and "b" and drops
// "c", while "a" fills column 0 and leaves the rest empty. Without a tab, substr takes the rest of
// the text. The row is inserted before `index`, and row_ keeps its number.
void FlexGrid::AddItem(std::string_view item, std::optional<LONG> index) {
    LONG at = index.value_or(Rows());
    if (at < 0 || at > Rows()) win::vb::Raise(kErrInvalidRowValue, "Invalid Row value");
    GridRow row = NewRow();
    std::size_t col = 0;
    std::size_t start = 0;
    while (col < row.texts.size()) {
        std::size_t tab = item.find('\t', start);
        row.texts[col++] = std::string(item.substr(start, tab - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    rows_.insert(rows_.begin() + at, std::move(row));
    UpdateScrollBar();
}

void FlexGrid::SetScrollBars(int bars) {
    if (bars < flexScrollBarNone || bars > flexScrollBarBoth) InvalidValue();
    scrollBars_ = bars;
    UpdateScrollBar();
}

// Reads a member by dispatch identifier. ScrollBars is returned as a LONG variant, GridColor as it
// is stored.
win::Variant FlexGrid::Member(win::DISPID id) const {
    if (id == kFlexDispScrollBars) return win::Variant(static_cast<LONG>(scrollBars_));
    if (id == kFlexDispGridColor) return win::Variant(gridColor_);
    win::vb::Raise(win::vb::vbErrMemberNotFound, "Object doesn't support this property or method");
}

// Values are converted with CLng and go through the usual setters, so ScrollBars is range-checked
// here as well.
void FlexGrid::SetMember(win::DISPID id, const win::Variant& value) {
    if (id == kFlexDispScrollBars) {
        SetScrollBars(win::vb::CLng(value));
    } else if (id == kFlexDispGridColor) {
        SetGridColor(win::vb::CLng(value));
    } else {
        win::vb::Raise(win::vb::vbErrMemberNotFound,
                       "Object doesn't support this property or method");
    }
}

// Subtracts the fixed rows' actual heights from the control's height and divides by the default
// row height, not by the scrollable rows' own heights. A height of 2000 with one fixed row of 300
// and a default of 300 gives 1700 / 300 = 5 rows.
LONG FlexGrid::PageRows() const {
    LONG fixedHeight = 0;
    for (LONG r = 0; r < fixedRows_ && r < Rows(); ++r) fixedHeight += RowHeight(r);
    LONG room = Bounds().height - fixedHeight;
    return std::max<LONG>(room / DefaultRowHeight(), 1);
}

// With 20 rows, 1 fixed and a page of 5, there are 19 scrollable rows and the last top row is 1 +
// 14 = 15.
LONG FlexGrid::LastTopRow() const {
    LONG scrollable = Rows() - fixedRows_;
    return fixedRows_ + std::max<LONG>(scrollable - PageRows(), 0);
}

// The bar counts scrollable rows from 0. With 19 scrollable rows and a page of 5, the range is 0
// to 18 and the highest position is 18 - 5 + 1 = 14, which matches the last top row 15 less the
// fixed row. The final TRUE asks the window to redraw the bar.
void FlexGrid::UpdateScrollBar() {
    topRow_ = std::clamp(topRow_, fixedRows_, std::max(LastTopRow(), fixedRows_));
    win::SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = win::SIF_RANGE | win::SIF_PAGE | win::SIF_POS;
    bool vertical = scrollBars_ == flexScrollBarVertical || scrollBars_ == flexScrollBarBoth;
    LONG scrollable = Rows() - fixedRows_;
    // Without a vertical bar the range is empty, so that the window shows none.
    info.nMax = vertical && scrollable > 0 ? scrollable - 1 : 0;
    info.nPage = static_cast<win::UINT>(PageRows());
    info.nPos = topRow_ - fixedRows_;
    win::SetScrollInfo(hWnd(), win::SB_VERT, &info, win::TRUE);
}

// Only WM_VSCROLL is handled, and every message returns 0. The first position read only checks
// that the bar can be read; if it fails, the message is dropped. After ApplyScroll reports a
// change, the position is read again and topRow_ follows it.
win::LRESULT FlexGrid::OnMessage(win::UINT message, win::WPARAM wParam, win::LPARAM) {
    if (message != win::WM_VSCROLL) return 0;
    int code = win::LOWORD(wParam);
    win::SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = win::SIF_POS;
    if (!win::GetScrollInfo(hWnd(), win::SB_VERT, &info)) return 0;
    if (ApplyScroll(hWnd(), win::SB_VERT, code, static_cast<int>(win::HIWORD(wParam)))) {
        win::GetScrollInfo(hWnd(), win::SB_VERT, &info);
        topRow_ = fixedRows_ + info.nPos;
    }
    return 0;
}

// Returns an empty string on success and the problem text otherwise. "wheel -240 8" turns the
// wheel by -240 with keys 8, and "wheel 120" holds no keys. Keys must fit the 16-bit WORD that
// SendWheel takes. Unknown verbs go to Control::Act.
std::string FlexGrid::Act(std::string_view verb, std::string_view argument) {
    if (verb == "wheel") {
        auto gap = argument.find(' ');
        auto delta = Number(argument.substr(0, gap));
        auto keys = gap == std::string_view::npos ? std::optional<int>(0)
                                                  : Number(argument.substr(gap + 1));
        if (!delta || !keys || *keys < 0 || *keys > 0xFFFF) {
            return "wheel takes a turn and optionally the keys held: " + std::string(argument);
        }
        SendWheel(hWnd(), *delta, static_cast<win::WORD>(*keys));
        return {};
    }
    if (verb == "scroll") {
        static constexpr std::pair<std::string_view, int> kCodes[] = {
            {"up", win::SB_LINEUP},         {"down", win::SB_LINEDOWN}, {"pageup", win::SB_PAGEUP},
            {"pagedown", win::SB_PAGEDOWN}, {"top", win::SB_TOP},       {"bottom", win::SB_BOTTOM},
        };
        for (const auto& [name, code] : kCodes) {
            if (argument == name) {
                // The message reaches OnMessage through the window's handler, so topRow_ moves as
                // if the bar were clicked.
                win::SendMessageA(hWnd(), win::WM_VSCROLL, static_cast<win::WPARAM>(code), 0);
                return {};
            }
        }
        return "scroll takes up, down, pageup, pagedown, top or bottom";
    }
    return Control::Act(verb, argument);
}

// One line, e.g. "20 rows (1 fixed) x 3 cols (1 fixed), top row 1, cell 1,1, merge 0".
std::string FlexGrid::Describe() const {
    return std::to_string(Rows()) + " rows (" + std::to_string(fixedRows_) + " fixed) x " +
           std::to_string(cols_) + " cols (" + std::to_string(fixedCols_) + " fixed), top row " +
           std::to_string(topRow_) + ", cell " + std::to_string(row_) + "," + std::to_string(col_) +
           ", merge " + std::to_string(mergeCells_);
}

std::string FlexGrid::RenderCell(LONG row, LONG col) const {
    // A cell merged into its neighbour shows as a mark pointing to it.
    if (MergedWithAbove(row, col)) return "^";
    // Above is tested before left, so a cell that merges both ways shows "^".
    if (MergedWithLeft(row, col)) return "<";
    std::string cell = QuoteText(TextMatrix(row, col));
    const CellFormat& format = FormatAt(row, col);
    std::string own;
    if (format.alignment != kColumnAlignment) own += "align " + std::to_string(format.alignment);
    if (format.backColor != kDefaultColor) {
        own += (own.empty() ? "" : " ") + std::string("back ") + ColorText(format.backColor);
    }
    if (format.foreColor != kDefaultColor) {
        own += (own.empty() ? "" : " ") + std::string("fore ") + ColorText(format.foreColor);
    }
    // A cell with its own format gets a suffix such as " {align 4 back &H000000FF&}". Unset fields
    // are left out of it.
    return own.empty() ? cell : cell + " {" + own + "}";
}

// After the control's own lines, one "columns:" line lists each column's width, alignment and
// merge flag. Then one line follows per row.
void FlexGrid::Render(std::vector<std::string>& lines, int indent) const {
    Control::Render(lines, indent);
    std::string pad(static_cast<std::size_t>(indent + 2), ' ');
    std::string columns = pad + "columns:";
    for (LONG c = 0; c < cols_; ++c) {
        const GridCol& column = columns_[static_cast<std::size_t>(c)];
        columns += (c ? " | " : " ") + std::to_string(column.width) + " align " +
                   std::to_string(column.alignment) + (column.merge ? " merge" : "");
    }
    lines.push_back(std::move(columns));
    for (LONG r = 0; r < Rows(); ++r) {
        std::string line = pad + std::to_string(r) + (MergeRow(r) ? " merge" : "");
        // A height is printed only when it differs from the default, so a row set explicitly to
        // the default height looks unset.
        if (LONG height = RowHeight(r); height != DefaultRowHeight()) {
            line += " height " + std::to_string(height);
        }
        line += ":";
        for (LONG c = 0; c < cols_; ++c) line += (c ? " | " : " ") + RenderCell(r, c);
        lines.push_back(std::move(line));
    }
}

}  // namespace plat::ui
