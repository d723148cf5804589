// The harnesses' checks: one that fails ends the run, and libFuzzer keeps the input as a finding.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace kal::fuzz {

inline void Check(bool holds) {
    if (!holds) std::abort();
}

// A text field ends inside its bytes.
template <std::size_t N>
void CheckEnded(const char (&text)[N]) {
    Check(std::memchr(text, 0, N) != nullptr);
}

}  // namespace kal::fuzz
