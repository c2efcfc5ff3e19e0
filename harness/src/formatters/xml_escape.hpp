#pragma once

#include <string>
#include <string_view>

namespace harness {

// Escapes text for XML 1.0 element content and attribute values: markup
// characters become entities, characters XML forbids and bytes that are not
// UTF-8 become U+FFFD.
std::string xml_escaped(std::string_view text);

}  // namespace harness
