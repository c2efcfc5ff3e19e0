/*
 * Pulls one string out of a JSON text without building a document. id_from_payload feeds the text
 * to nlohmann's event parser, which calls IdFinder for each token; the finder tracks nesting depth
 * and whether the next value belongs to the wanted key. Its final state then decides between an
 * id, none and an error.
 */
#include "parley/src/hook_payload.hpp"

#include <nlohmann/json.hpp>

#include "parley/src/diagnostics.hpp"

namespace parley {

namespace {

using Json = nlohmann::json;

// Watches the parse for the top-level object's "session_id" without keeping
// anything else; a later duplicate wins, as it would in a parsed object.
class IdFinder final : public nlohmann::json_sax<Json> {
 public:
  // NotText is kept apart from Nothing because a wrong type is an error while a missing member
  // only means no id.
  enum class Found { Nothing, Text, NotText };

  bool top_is_object() const noexcept { return top_is_object_; }
  Found found() const noexcept { return found_; }
  std::string& text() noexcept { return text_; }
  const std::string& error() const noexcept { return error_; }

  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool binary(binary_t&) override { return value(); }
  bool string(string_t& text) override {
    if (wants_id()) {
      found_ = Found::Text;
      text_ = std::move(text);
    }
    next_is_id_ = false;
    return true;
  }
  bool start_object(std::size_t) override { return open(/*object=*/true); }
  bool start_array(std::size_t) override { return open(/*object=*/false); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool key(string_t& name) override {
    // Depth 1 is directly inside the outermost container. In {"a":{"session_id":"x"}} the inner
    // key arrives at depth 2 and is ignored.
    next_is_id_ = depth_ == 1 && name == "session_id";
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
    error_ = error.what();
    // False stops the parser and makes sax_parse return false.
    return false;
  }

 private:
  bool wants_id() const noexcept { return depth_ == 1 && next_is_id_; }

  bool value() {
    // With {"session_id":"a","session_id":5} this replaces Text, so the "a" left in text_ is never
    // used.
    if (wants_id()) found_ = Found::NotText;
    next_is_id_ = false;
    return true;
  }

  bool open(bool object) {
    if (depth_ == 0) top_is_object_ = object;
    // Must run before the depth grows: for {"session_id":{}} the value opens at depth 1, where
    // wants_id() still holds.
    if (wants_id()) found_ = Found::NotText;
    next_is_id_ = false;
    ++depth_;
    return true;
  }

  bool close() {
    --depth_;
    return true;
  }

  std::size_t depth_ = 0;
  bool next_is_id_ = false;
  bool top_is_object_ = false;
  Found found_ = Found::Nothing;
  std::string text_;
  std::string error_;
};

platform::Unexpected invalid_payload(std::string message) {
  return platform::unexpected(platform::Error::custom(platform::ErrorKind::InvalidData, std::move(message)));
}

bool is_blank(std::string_view text) noexcept { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

}  // namespace

platform::Expected<std::optional<std::string>> id_from_payload(std::string_view payload) {
  // The parser would reject empty input as a syntax error, so blank text is settled first.
  if (is_blank(payload)) return std::optional<std::string>();
  IdFinder finder;
  if (!Json::sax_parse(payload, &finder)) {
    // The parser's message quotes the input it stopped at.
    return invalid_payload("hook payload is not JSON: " + shown(finder.error()));
  }
  // Valid JSON such as [1] or 5 parses without error and is turned away only here.
  if (!finder.top_is_object()) return invalid_payload("hook payload is not a JSON object");
  switch (finder.found()) {
    case IdFinder::Found::Nothing:
      return std::optional<std::string>();
    case IdFinder::Found::NotText:
      return invalid_payload("hook payload's \"session_id\" is not a string");
    case IdFinder::Found::Text:
      break;
  }
  if (finder.text().empty()) return std::optional<std::string>();
  return std::optional(std::move(finder.text()));
}

}  // namespace parley
