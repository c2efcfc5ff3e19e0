/*
 * Checks that a text holding one JSON value is read, and that the faulty texts come back as error
 * values with an exact description. Some descriptions are the JSON library's own, with its
 * bracketed code; those for a NUL byte or a byte-order mark have none.
 */
#include "tandem_probe/json_document.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

TEST(JsonDocument, OneValueWithWhiteSpaceAroundItIsRead) {
  const auto read = probe::parse_json_document(" \t\r\n{\"session_id\":\"x\",\"n\":[1,2.5]}\r\n ");
  ASSERT_TRUE(read) << read.error().description();
  EXPECT_EQ(*read, nlohmann::json::parse(R"({"session_id":"x","n":[1,2.5]})"));
}

// Every error is a JSON error naming where reading stopped, counted as the
// library counts: lines from 1, the column as the bytes read on the line.
TEST(JsonDocument, EveryErrorNamesItsLineAndColumn) {
  struct Case {
    const char* name;
    // A std::string, since several texts hold a NUL byte at which a C string would end.
    std::string text;
    std::string description;
  };
  // The column counts the byte at which reading stopped. {"session_id":"x"} is 18 bytes long, so
  // the NUL after it is at column 19. For a number out of range it is the number's last byte: on
  // the second line "n": takes 4 bytes and 1e999 takes 5, which gives 9.
  const Case cases[] = {
      {"text after the value", "{\"a\":1} x",
       "[json.exception.parse_error.101] parse error at line 1, column 9: syntax error while parsing value - "
       "invalid literal; last read: '1} x'; expected end of input (kind Json)"},
      {"number out of range on the second line", "{\"a\":\"x\",\n\"n\":1e999}",
       "[json.exception.out_of_range.406] number overflow parsing '1e999' at line 2, column 9 (kind Json)"},
      {"negative number out of range at the start", "-1e400",
       "[json.exception.out_of_range.406] number overflow parsing '-1e400' at line 1, column 6 (kind Json)"},
      {"NUL byte after the value", "{\"session_id\":\"x\"}\0 trailing"s,
       "unexpected NUL byte at line 1, column 19 (kind Json)"},
      {"NUL byte alone", "\0"s, "unexpected NUL byte at line 1, column 1 (kind Json)"},
      {"NUL byte inside a string", "{\"a\":\"x\0y\"}"s, "unexpected NUL byte at line 1, column 8 (kind Json)"},
      {"NUL byte on a later line", "{\"a\":\n1}\n\0"s, "unexpected NUL byte at line 3, column 1 (kind Json)"},
      {"syntax error before a NUL byte keeps its own place", "{\"a\" 1}\0"s,
       "[json.exception.parse_error.101] parse error at line 1, column 6: syntax error while parsing object "
       "separator - unexpected number literal; expected ':' (kind Json)"},
      {"byte-order mark", "\xEF\xBB\xBF{\"a\":1}", "unexpected byte-order mark at line 1, column 1 (kind Json)"},
      {"empty text", "",
       "[json.exception.parse_error.101] parse error at line 1, column 1: syntax error while parsing value - "
       "unexpected end of input; expected '[', '{', or a literal (kind Json)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = probe::parse_json_document(c.text);
    // Fatal, because error() may be asked only of a failed read.
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind(), platform::ErrorKind::Json);
    EXPECT_EQ(read.error().description(), c.description);
  }
}

}  // namespace
