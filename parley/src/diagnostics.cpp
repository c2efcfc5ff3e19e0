#include "parley/src/diagnostics.hpp"

#include "platform/utf8.hpp"
#include "parley/src/std_streams.hpp"
#include "parley/src/utf8_path.hpp"

namespace parley {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void append_hex_escape(std::string& out, unsigned char byte) {
  out += "\\x";
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 0x0f];
}

// The length of the well-formed UTF-8 sequence that `text` starts with; 0
// when it starts with none.
std::size_t utf8_sequence_length(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text.front());
  const std::size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 ? 2 : 0;
  if (length == 0 || length > text.size()) return 0;
  return platform::is_valid_utf8(text.substr(0, length)) ? length : 0;
}

// What escape_into escapes beyond what a terminal would act on.
enum class Escape {
  Controls,     // a whole line, whose pieces are escaped already
  Text,         // untrusted text: the backslash and the quote too, so that it reads back unambiguously
  WindowsPath,  // the quote too: a backslash there is always a separator, never part of a name
};

void escape_into(std::string& out, std::string_view text, Escape escape) {
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      if (byte == '\n') {
        out += "\\n";
      } else if (byte == '\r') {
        out += "\\r";
      } else if (byte == '\t') {
        out += "\\t";
      } else if (byte < 0x20 || byte == 0x7f) {
        append_hex_escape(out, byte);
      } else {
        const bool quoted = (byte == '\'' && escape != Escape::Controls) || (byte == '\\' && escape == Escape::Text);
        if (quoted) out += '\\';
        out += static_cast<char>(byte);
      }
      ++i;
      continue;
    }
    const std::size_t length = utf8_sequence_length(text.substr(i));
    if (length == 0) {
      append_hex_escape(out, byte);
      ++i;
      continue;
    }
    // The C1 controls, U+0080 to U+009F, are C2 80 to C2 9F.
    if (length == 2 && byte == 0xc2 && static_cast<unsigned char>(text[i + 1]) < 0xa0) {
      append_hex_escape(out, byte);
      append_hex_escape(out, static_cast<unsigned char>(text[i + 1]));
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
}

bool is_continuation(char c) noexcept { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

void write_line(std::string_view prefix, std::string_view message) {
  std::string line(prefix);
  escape_into(line, message, Escape::Controls);
  line += '\n';
  write_stderr(line);
}

std::string shown_as(std::string_view text, Escape escape) {
  std::string out;
  if (text.size() <= kShownBytes) {
    escape_into(out, text, escape);
    return out;
  }
  // Both ends: a path tells most at its end, a pasted value at its start.
  std::size_t head = kShownBytes / 2;
  std::size_t tail = text.size() - kShownBytes / 2;
  while (head > 0 && is_continuation(text[head])) --head;
  while (tail < text.size() && is_continuation(text[tail])) ++tail;
  escape_into(out, text.substr(0, head), escape);
  out += "...[" + std::to_string(tail - head) + " bytes cut]...";
  escape_into(out, text.substr(tail), escape);
  return out;
}

}  // namespace

std::string shown(std::string_view text) { return shown_as(text, Escape::Text); }

std::string shown(const std::filesystem::path& path) {
  constexpr bool windows = std::filesystem::path::preferred_separator == '\\';
  return shown_as(utf8_of(path), windows ? Escape::WindowsPath : Escape::Text);
}

std::string in_quotes(std::string_view text) { return "'" + shown(text) + "'"; }

void report_error(const platform::Error& error) { write_line("parley: error: ", error.description()); }

void report_warning(std::string_view message) { write_line("parley: warning: ", message); }

}  // namespace parley
