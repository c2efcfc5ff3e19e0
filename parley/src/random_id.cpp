/*
 * Turns random bytes into text that can be used in ids and file names; a failed random source
 * yields an error, never a weaker id.
 */
#include "parley/src/random_id.hpp"

#include <vector>

#include "parley/src/entropy.hpp"

namespace parley {

platform::Expected<std::string> random_hex(std::size_t bytes) {
  std::vector<unsigned char> raw(bytes);
  if (auto filled = fill_random(raw); !filled) return platform::unexpected(std::move(filled).error());
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes * 2);
  for (const unsigned char b : raw) {
    // High half first: 0x3a gives "3a".
    hex.push_back(kDigits[b >> 4]);
    hex.push_back(kDigits[b & 0x0f]);
  }
  return hex;
}

}  // namespace parley
