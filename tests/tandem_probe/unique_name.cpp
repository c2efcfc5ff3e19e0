/*
 * Joins a prefix, the process id and a clock reading into a name, so that processes running at
 * once differ by id and calls within one process differ by time.
 */
#include "unique_name.hpp"

#include <algorithm>

namespace probe {

namespace {

// Plain decimal; the standard library has no text form for 128-bit numbers.
std::string decimal(platform::uint128 value) {
  std::string digits;
  // The body runs before the test so that zero gives "0". Digits arrive lowest first: 120 collects
  // as "021" and is reversed below.
  do {
    digits.push_back(static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  std::reverse(digits.begin(), digits.end());
  return digits;
}

}  // namespace

std::string format_unique_name(std::string_view prefix, std::uint32_t pid,
                               platform::uint128 nanos) {
  std::string name(prefix);
  name.push_back('_');
  name.append(std::to_string(pid));
  name.push_back('_');
  name.append(decimal(nanos));
  return name;
}

std::string unique_name(std::string_view prefix) {
  const platform::uint128 nanos = platform::unix_time_nanos();
  return format_unique_name(prefix, platform::process_id(), nanos);
}

}  // namespace probe
