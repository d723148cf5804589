// The exports are called by an installer, not by C++: no exception may cross them.
#pragma once

#include <cstdint>

namespace kal::rigup {

// `body`'s result, or `onFailure` when it raises (an allocation that failed).
template <class Body>
std::int32_t Guarded(std::int32_t onFailure, Body body) noexcept {
    try {
        return body();
    } catch (...) {
        return onFailure;
    }
}

}  // namespace kal::rigup
