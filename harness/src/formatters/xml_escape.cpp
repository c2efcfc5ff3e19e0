#include "formatters/xml_escape.hpp"

#include "platform/utf8.hpp"

namespace harness {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// XML 1.0 allows tab, LF, CR and everything from U+0020 but U+FFFE and U+FFFF.
bool allowed_in_xml(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c != 0xFFFE && c != 0xFFFF);
}

}  // namespace

std::string xml_escaped(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  while (!text.empty()) {
    const platform::Utf8Char c = platform::decode_utf8(text);
    if (!c.well_formed || !allowed_in_xml(c.code_point)) {
      escaped.append(kReplacement);
    } else {
      switch (c.code_point) {
        case '&':
          escaped.append("&amp;");
          break;
        case '<':
          escaped.append("&lt;");
          break;
        case '>':
          escaped.append("&gt;");
          break;  // also keeps "]]>" out
        case '"':
          escaped.append("&quot;");
          break;
        case '\'':
          escaped.append("&apos;");
          break;
        // As references, line breaks and tabs survive attribute normalisation.
        case '\t':
          escaped.append("&#9;");
          break;
        case '\n':
          escaped.append("&#10;");
          break;
        case '\r':
          escaped.append("&#13;");
          break;
        default:
          escaped.append(text.substr(0, c.length));
      }
    }
    text.remove_prefix(c.length);
  }
  return escaped;
}

}  // namespace harness
