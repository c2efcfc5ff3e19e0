#pragma once

#include <cstddef>
#include <string_view>

namespace probe {

// Non-overlapping occurrences of `needle`, scanning left to right and resuming
// after each match. An empty needle occurs nowhere.
std::size_t count_occurrences(std::string_view haystack, std::string_view needle) noexcept;

}  // namespace probe
