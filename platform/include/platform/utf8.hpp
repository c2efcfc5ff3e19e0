#pragma once

#include <string>
#include <string_view>

namespace platform {

// Well-formed UTF-8 as RFC 3629 defines it: no overlong forms, no surrogates,
// nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes) noexcept;

// The bytes as UTF-8 text, each maximal subpart of an ill-formed sequence
// replaced by one U+FFFD; well-formed input comes back unchanged.
std::string replace_invalid_utf8(std::string_view bytes);

}  // namespace platform
