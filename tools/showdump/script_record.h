#pragma once

#include <cstddef>

namespace showfiles {

// A script record: its text, NUL-padded, then its parameters.
constexpr std::size_t kRecord = 42;
constexpr std::size_t kText = 24;
constexpr std::size_t kParams = 18;

}  // namespace showfiles
