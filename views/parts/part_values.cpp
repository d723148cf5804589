/*
 * Stores one kind's values as a single row-major vector of Variants and turns a cell into its
 * shown text; Empty, Null and any value vb::CStr cannot convert (it throws vb::Error) all become
 * the empty string.
 */
#include "views/parts/part_values.h"

#include <cassert>

#include "platform/automation/vb.h"

namespace kal::parts {

using namespace win;

PartValueTable::PartValueTable(std::size_t items, std::size_t columns)
    : columns_(columns), cells_(items * columns) {}

Variant& PartValueTable::At(std::size_t item, std::size_t column) {
    assert(column < columns_ && item < ItemCount());
    // Row-major: with 6 columns, item 2 column 4 is cell 2 × 6 + 4 = 16.
    return cells_[item * columns_ + column];
}

const Variant& PartValueTable::At(std::size_t item, std::size_t column) const {
    assert(column < columns_ && item < ItemCount());
    return cells_[item * columns_ + column];
}

std::string PartValueTable::Text(std::size_t item, std::size_t column) const {
    return CellText(At(item, column));
}

std::string CellText(const Variant& cell) {
    if (cell.IsEmpty() || cell.IsNull()) return {};
    try {
        return vb::CStr(cell);
    } catch (const vb::Error&) {
        return {};
    }
}

}  // namespace kal::parts
