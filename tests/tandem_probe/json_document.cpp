#include "tandem_probe/json_document.hpp"

#include <algorithm>
#include <string>

namespace probe {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Lines from 1; the column is the count of bytes read on the line, which at
// the end of the input includes the end itself, as the library has it.
std::string line_and_column(std::string_view text, std::size_t position) {
  const std::string_view read = text.substr(0, std::min(position, text.size()));
  const std::size_t line = 1 + static_cast<std::size_t>(std::count(read.begin(), read.end(), '\n'));
  const std::size_t last_newline = read.rfind('\n');
  const std::size_t line_start = last_newline == std::string_view::npos ? 0 : last_newline + 1;
  return "line " + std::to_string(line) + ", column " + std::to_string(position - line_start);
}

platform::Unexpected json_error(std::string message) {
  return platform::unexpected(platform::Error::custom(platform::ErrorKind::Json, std::move(message)));
}

// Keeps the first error and where it stood; every other event is accepted.
class FirstError final : public nlohmann::json_sax<nlohmann::json> {
 public:
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }

  bool parse_error(std::size_t at, const std::string&, const nlohmann::detail::exception& error) override {
    position = at;
    text = error.what();
    // A syntax error's text names its position already; the others do not.
    names_position = dynamic_cast<const nlohmann::json::parse_error*>(&error) != nullptr;
    return false;
  }

  std::size_t position = 0;
  std::string text;
  bool names_position = false;
};

}  // namespace

platform::Expected<nlohmann::json> parse_json_document(std::string_view text) {
  // The library skips a leading byte-order mark and takes a NUL byte for the
  // end of its input; neither is white space.
  if (text.starts_with(kByteOrderMark)) {
    return json_error("unexpected byte-order mark at " + line_and_column(text, 1));
  }
  const std::size_t nul = text.find('\0');
  const std::string_view readable = text.substr(0, nul);

  FirstError first;
  if (!nlohmann::json::sax_parse(readable.data(), readable.data() + readable.size(), &first)) {
    // An error at the end of what precedes a NUL byte is the NUL's.
    if (nul == std::string_view::npos || first.position <= nul) {
      if (first.names_position) return json_error(first.text);
      return json_error(first.text + " at " + line_and_column(text, first.position));
    }
  }
  if (nul != std::string_view::npos) return json_error("unexpected NUL byte at " + line_and_column(text, nul + 1));
  return nlohmann::json::parse(readable.data(), readable.data() + readable.size());
}

}  // namespace probe
