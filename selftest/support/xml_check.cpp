/*
 * Searches a document for the first reason to reject it as XML and returns that reason as text, or
 * nullopt when it finds none. The bytes of the whole document are checked first; a single pass
 * then goes from tag to tag, keeping a stack of open element names and a count of roots. Text
 * between tags and attribute values share the same reference check. Only a small part of XML is
 * accepted: comments, CDATA sections and a DOCTYPE are reported as tags without a name.
 */
#include "support/xml_check.hpp"

#include <cctype>
#include <vector>

#include "platform/utf8.hpp"

namespace selftest {

namespace {

std::optional<std::string> character_problem(std::string_view text) {
  // Comes first because the check for EF below relies on valid UTF-8, where that byte can only
  // begin a three-byte character.
  if (!platform::is_valid_utf8(text)) return "not UTF-8";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
      return "control character " + std::to_string(c) + " at " + std::to_string(i);
    }
    // U+FFFE and U+FFFF: EF BF BE / EF BF BF.
    if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
      // The mask 0xFE drops the lowest bit, so BE and BF both compare equal to BE. The position is
      // a byte offset, not a character count.
      return "non-character at " + std::to_string(i);
    }
  }
  return std::nullopt;
}

// Checks the entity references of a text or an attribute value.
std::optional<std::string> reference_problem(std::string_view text) {
  for (std::size_t at = text.find('&'); at != text.npos; at = text.find('&', at + 1)) {
    const auto end = text.find(';', at);
    if (end == text.npos) return "unterminated reference";
    const std::string_view name = text.substr(at + 1, end - at - 1);
    if (name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos") continue;
    // Only decimal references pass: "#10" is accepted, while "#x41" fails on its 'x' and a lone
    // "#" is too short.
    if (name.size() >= 2 && name[0] == '#') {
      bool digits = true;
      for (const char c : name.substr(1)) digits = digits && std::isdigit(static_cast<unsigned char>(c));
      if (digits) continue;
    }
    return "unknown reference &" + std::string(name) + ";";
  }
  return std::nullopt;
}

bool name_char(char c) {
  // The cast matters for bytes from 0x80 up: a negative char is outside what std::isalnum may be
  // given.
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':' || c == '.';
}

}  // namespace

std::optional<std::string> xml_problem(std::string_view document) {
  if (auto problem = character_problem(document)) return problem;

  // Names of the elements still open, innermost last.
  std::vector<std::string> open;
  int roots = 0;
  std::size_t at = 0;
  // A declaration is recognised only at the very first byte, and its content is skipped unchecked.
  if (document.starts_with("<?xml")) {
    at = document.find("?>");
    if (at == document.npos) return "unterminated declaration";
    at += 2;
  }
  while (at < document.size()) {
    const auto tag = document.find('<', at);
    const std::string_view text = document.substr(at, tag == document.npos ? document.npos : tag - at);
    if (text.find("]]>") != text.npos) return "\"]]>\" in text";
    if (auto problem = reference_problem(text)) return problem;
    // Whitespace may stand before and after the root, such as a final newline. Text behind the
    // last tag also passes through these checks before the loop ends.
    if (open.empty() && text.find_first_not_of(" \t\r\n") != text.npos) return "text outside the root";
    if (tag == document.npos) break;

    const auto close = document.find('>', tag);
    if (close == document.npos) return "unterminated tag";
    std::string_view inside = document.substr(tag + 1, close - tag - 1);
    const bool closing = inside.starts_with("/");
    const bool empty = inside.ends_with("/");
    if (closing) inside.remove_prefix(1);
    if (empty) inside.remove_suffix(1);

    std::size_t i = 0;
    while (i < inside.size() && name_char(inside[i])) ++i;
    const std::string name(inside.substr(0, i));
    if (name.empty()) return "tag without a name";

    // Attributes: name="value" separated by spaces; a '>' or '<' in a value
    // would have cut the tag short above.
    while (i < inside.size()) {
      while (i < inside.size() && inside[i] == ' ') ++i;
      if (i == inside.size()) break;
      const std::size_t name_start = i;
      while (i < inside.size() && name_char(inside[i])) ++i;
      // The length test precedes the read of inside[i + 1]. In `b a="1"` the name ends at i = 3,
      // the value starts at 5, its closing quote is at 6 and the scan resumes at 7.
      if (i == name_start || i + 1 >= inside.size() || inside[i] != '=' ||
          (inside[i + 1] != '"' && inside[i + 1] != '\'')) {
        return "bad attribute in <" + name + ">";
      }
      const char quote = inside[i + 1];
      const auto value_end = inside.find(quote, i + 2);
      if (value_end == inside.npos) return "unterminated attribute in <" + name + ">";
      const std::string_view value = inside.substr(i + 2, value_end - i - 2);
      // The tag ends at the first '>', so a '<' can still turn up inside a value here.
      if (value.find('<') != value.npos) return "'<' in an attribute of <" + name + ">";
      if (auto problem = reference_problem(value)) return problem;
      i = value_end + 1;
    }

    if (closing) {
      // Only the innermost element may close: `<a><b></a>` is unbalanced because b is on top. The
      // empty test guards back().
      if (open.empty() || open.back() != name) return "unbalanced </" + name + ">";
      open.pop_back();
    } else if (!empty) {
      // An element that starts while nothing is open is a root, so `<a></a><b></b>` counts two and
      // is refused at the end.
      if (open.empty()) ++roots;
      open.push_back(name);
    } else if (open.empty()) {
      ++roots;
    }
    at = close + 1;
  }
  if (!open.empty()) return "unclosed <" + open.back() + ">";
  // An empty document gets this far with no roots and is refused as well.
  if (roots != 1) return "expected one root element, found " + std::to_string(roots);
  return std::nullopt;
}

}  // namespace selftest
