// The write key: held by the control and by the management view's editions only, so that no
// other deliverable carries its default.
#pragma once

#include <string>

namespace kal::reach {

std::string WriteAccessKey();

}  // namespace kal::reach
