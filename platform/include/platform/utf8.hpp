#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Well-formed UTF-8 as RFC 3629 defines it: no overlong forms, no surrogates,
// nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes) noexcept;

// The bytes as UTF-8 text, each maximal subpart of an ill-formed sequence
// replaced by one U+FFFD; well-formed input comes back unchanged.
std::string replace_invalid_utf8(std::string_view bytes);

// The first character of a text.
struct Utf8Char {
  char32_t code_point;  // U+FFFD when the bytes are ill-formed
  std::size_t length;   // bytes taken: the character's, or one maximal subpart
  bool well_formed;
};

// Decodes the first character of `bytes`, which must not be empty. Stepping
// by `length` reads a text the way replace_invalid_utf8 replaces it.
Utf8Char decode_utf8(std::string_view bytes) noexcept;

}  // namespace platform
