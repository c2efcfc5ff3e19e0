/*
 * Counts matches by repeated search.
 */
#include "tandem_probe/occurrences.hpp"

namespace probe {

std::size_t count_occurrences(std::string_view haystack, std::string_view needle) noexcept {
  // An empty needle would match at position 0 and advance by 0, so the loop would never end.
  if (needle.empty()) return 0;
  std::size_t count = 0;
  // Resuming past the whole match makes "aa" occur twice in "aaaa", not three times.
  for (std::size_t at = haystack.find(needle); at != std::string_view::npos;
       at = haystack.find(needle, at + needle.size())) {
    ++count;
  }
  return count;
}

}  // namespace probe
