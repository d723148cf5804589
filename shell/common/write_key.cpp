/*
 * Returns the write key, read through AccessKeySetting under the name Write with a fixed default.
 */
#include "shell/common/write_key.h"

#include "shell/common/access_contract.h"

namespace kal::reach {

std::string WriteAccessKey() {
    return AccessKeySetting("Write", "Kv7#rQ2m-Reach-Wr-2MdT8vKq5nR1hZx4-pGe9sF7cB3jW");
}

}  // namespace kal::reach
