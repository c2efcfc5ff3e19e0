#include "platform/path_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kTexts[] = {
    "C:\\plain\\parley.exe",
    "/opt/caf\xC3\xA9/parley",
    "\xE6\x97\xA5\xE6\x9C\xAC\\\xF0\x9F\x98\x80 two words",
    "",
};

TEST(PathText, UTF8ComesBackUnchangedThroughAPath) {
  for (const auto& text : kTexts) EXPECT_EQ(platform::path_to_utf8(platform::path_from_utf8(text)), text);
}

// The characters the text names, not the ANSI code page's reading of its bytes.
TEST(PathText, APathFromUTF8HoldsItsCharacters) {
#if defined(_WIN32)
  EXPECT_EQ(platform::path_from_utf8("C:\\caf\xC3\xA9\\\xF0\x9F\x98\x80").native(), L"C:\\caf\u00E9\\\U0001F600");
  EXPECT_EQ(platform::path_to_utf8(std::filesystem::path(L"C:\\\u65E5\u672C")), "C:\\\xE6\x97\xA5\xE6\x9C\xAC");
  // Ill-formed on either side: U+FFFD in its place.
  EXPECT_EQ(platform::path_from_utf8("a\xFF"
                                     "b")
                .native(),
            L"a\uFFFDb");
  EXPECT_EQ(platform::path_to_utf8(std::filesystem::path(std::wstring{L'a', wchar_t(0xD800), L'b'})),
            "a\xEF\xBF\xBD"
            "b");
#else
  EXPECT_EQ(platform::path_from_utf8("/opt/caf\xC3\xA9").native(), "/opt/caf\xC3\xA9");
  // Bytes are a POSIX path's own: nothing is replaced.
  EXPECT_EQ(platform::path_from_utf8("a\xFF"
                                     "b")
                .native(),
            "a\xFF"
            "b");
#endif
}

}  // namespace
