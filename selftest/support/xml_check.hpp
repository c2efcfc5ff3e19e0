#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace selftest {

// A small check that a document is XML 1.0 a CI parser accepts: well-formed
// UTF-8 of allowed characters only, balanced tags with quoted attributes, no
// bare '<' or '&', known entities only, no "]]>" in text, one root element.
// Gives the first problem found, or nothing.
std::optional<std::string> xml_problem(std::string_view document);

}  // namespace selftest
