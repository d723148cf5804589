// What the collectors deliver: one kind's values, item by label position, and the collection
// state that the parts view keeps between its calls. The grid fill reads the tables and counts
// from here, and so can any other reader of the same parts.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/automation/variant.h"
#include "views/parts/part_kinds.h"

namespace kal::parts {

// Items 0 to ItemCount()-1, each with one cell per label of its kind. A cell is Empty (no
// value: shown as an empty cell), a text, or a value that is shown in its text form; never Null.
class PartValueTable {
  public:
    PartValueTable() = default;
    // `items` rows of `columns` Empty cells.
    PartValueTable(std::size_t items, std::size_t columns);

    std::size_t ItemCount() const { return columns_ ? cells_.size() / columns_ : 0; }
    std::size_t ColumnCount() const { return columns_; }
    bool Empty() const { return cells_.empty(); }

    win::Variant& At(std::size_t item, std::size_t column);
    const win::Variant& At(std::size_t item, std::size_t column) const;
    // The cell as the grid and the export show it (see CellText).
    std::string Text(std::size_t item, std::size_t column) const;

    friend bool operator==(const PartValueTable&, const PartValueTable&) = default;

  private:
    std::size_t columns_ = 0;
    std::vector<win::Variant> cells_;
};

// A cell's text: "" for Empty, the text form of anything else; "" for a value that has none
// (an array, an object).
std::string CellText(const win::Variant& cell);

// The parts view's collection state, kept between calls (one per view and thread).
struct PartsCollection {
    int shownItemCount = 0;  // ShownItemCount: the items of the kind collected last
    int allRowTotal = 0;     // AllRowTotal: grid rows of an All run, header excluded
    std::array<int, kPartKindCount> keptItemCounts{};              // KeptItemCounts
    std::array<PartValueTable, kPartKindCount> keptValueTables{};  // KeptValueTables

    // After an All fill the kept tables are dropped.
    void ClearKeptTables() { keptValueTables = {}; }
};

}  // namespace kal::parts
