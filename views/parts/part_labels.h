// The parts view's texts from KALPieces' resource component: the label tables of the part kinds
// and the view's own messages and headers, each with its built-in English text.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "views/common/view_template.h"
#include "views/parts/part_kinds.h"

namespace kal::parts {

inline constexpr const char* kPartsComponent = "KALPieces";

struct PartsText {
    std::int32_t id;
    std::string_view english;
};
inline constexpr PartsText kNoComputerNameText{101, "Computer Name was not found from registry."};
inline constexpr PartsText kReadFailedText{102, "Failed to create object."};
inline constexpr PartsText kErrorTitleText{103, "Parts Information - Error"};
inline constexpr PartsText kItemHeaderText{201, "Item"};
inline constexpr PartsText kValueHeaderText{202, "Value"};
inline constexpr PartsText kPartsNameHeaderText{203, "Parts Name"};
inline constexpr PartsText kNoValueText{211, "<Empty>"};

// One kind's labels, position 0 first; always all of the kind's labels once loaded.
using PartLabelTable = std::vector<std::string>;
using PartLabelTables = std::array<PartLabelTable, kPartKindCount>;

// Fills the eleven tables from the component's texts, or with the built-in English labels when
// the component cannot be created (silently). A component that fails on a text passes its
// vb::Error to the caller; the tables not yet filled are left as they were.
void LoadPartLabelTables(views::ViewControlTemplate& view, PartLabelTables& tables);

}  // namespace kal::parts
