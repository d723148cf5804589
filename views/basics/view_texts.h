// The numbered texts of the standard-information view, with their built-in English.
#pragma once

#include "views/basics/resource_tables.h"

namespace kal::basics {

inline constexpr NumberedText kNoComputerNameText{101,
                                                  "Computer Name was not found from registry."};
inline constexpr NumberedText kReadFailedText{102, "Failed to create object."};
inline constexpr NumberedText kErrorTitleText{103, "Standard Information - Error"};
inline constexpr NumberedText kAttributeHeaderText{201, "Attribute"};
inline constexpr NumberedText kValueHeaderText{202, "Value"};

}  // namespace kal::basics
