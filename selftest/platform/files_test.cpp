/*
 * Exercises folder creation, whole-file writing and UTF-8 reading against the real file system.
 * Each test works under a temporary folder of its own, so names such as "a" or "file" cannot clash
 * between tests. Failures are checked by kind and, where the systems agree or the platform is
 * known, by code or wording.
 */
#include "platform/files.hpp"

#include <gtest/gtest.h>

#include "platform/temp_dir.hpp"

#if defined(_WIN32)
#include "support/windows.hpp"
#endif

namespace fs = std::filesystem;

namespace {

class FilesTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so this folder is fresh every time.
  platform::TempDir scratch_ = platform::TempDir::create().value();
  fs::path at(const char* relative) const { return scratch_.path() / relative; }
};

TEST_F(FilesTest, CreateDirAllMakesEveryMissingParentAndAcceptsAnExistingFolder) {
  ASSERT_TRUE(platform::create_dir_all(at("a/b/c")));
  EXPECT_TRUE(fs::is_directory(at("a/b/c")));
  // Making a folder that is already there succeeds, so callers need not check first.
  EXPECT_TRUE(platform::create_dir_all(at("a/b/c")));
  EXPECT_TRUE(platform::create_dir_all(at("a")));
}

TEST_F(FilesTest, CreateDirAllBelowARegularFileFails) {
  ASSERT_TRUE(platform::write_file(at("file"), "x"));
  // The parent exists but is a regular file, so no folder can be made below it.
  auto made = platform::create_dir_all(at("file/sub"));
  ASSERT_FALSE(made);
#if defined(_WIN32)
  // Windows finds the name taken, by a file.
  EXPECT_EQ(made.error().kind(), platform::ErrorKind::AlreadyExists);
  EXPECT_EQ(made.error().os_code(), ERROR_ALREADY_EXISTS);
#else
  EXPECT_EQ(made.error().description(), "Not a directory (os error 20, kind Other)");
#endif
}

TEST_F(FilesTest, WriteFileCreatesOrReplacesAndReadTextGivesTheBytesBack) {
  // An empty file, plain JSON, and text with two-byte and four-byte UTF-8 characters.
  const std::string texts[] = {"", "{\"ids\":[],\"last_used\":\"\"}", "caf\xc3\xa9 \xf0\x9f\x98\x80\n"};
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(platform::write_file(at("f.json"), text));
    auto back = platform::read_text(at("f.json"));
    ASSERT_TRUE(back) << back.error().description();
    EXPECT_EQ(*back, text);
  }
  // A longer file replaced by a shorter one keeps nothing of the old bytes.
  ASSERT_TRUE(platform::write_file(at("f.json"), std::string(20000, 'x')));
  ASSERT_TRUE(platform::write_file(at("f.json"), "short"));
  EXPECT_EQ(platform::read_text(at("f.json")).value(), "short");
  // The size on disk shows the old 20000 bytes were cut off, not merely overwritten at the front.
  EXPECT_EQ(fs::file_size(at("f.json")), 5u);
}

TEST_F(FilesTest, ReadTextLongerThanOneBuffer) {
  std::string text;
  // Makes 48890 bytes in lines of differing length, so a lost, repeated or reordered piece would
  // show in the comparison.
  for (int i = 0; i < 5000; ++i) text += "line " + std::to_string(i) + "\n";
  ASSERT_TRUE(platform::write_file(at("long"), text));
  EXPECT_EQ(platform::read_text(at("long")).value(), text);
}

TEST_F(FilesTest, ReadTextRejectsInvalidUtf8) {
  // The byte 0xFF occurs nowhere in valid UTF-8, and the valid text around it must not be returned
  // in part.
  ASSERT_TRUE(platform::write_file(at("bad"), "ok \xff then"));
  auto text = platform::read_text(at("bad"));
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().kind(), platform::ErrorKind::InvalidData);
  EXPECT_EQ(text.error().description(), "stream did not contain valid UTF-8 (kind InvalidData)");
}

TEST_F(FilesTest, MissingPathsAreNotFound) {
  auto text = platform::read_text(at("absent"));
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().kind(), platform::ErrorKind::NotFound);
  // ENOENT and ERROR_FILE_NOT_FOUND are both 2; the wording is the system's.
  EXPECT_EQ(text.error().os_code(), 2);
#if defined(_WIN32)
  EXPECT_EQ(text.error().description(), text.error().message() + " (os error 2, kind NotFound)");
#else
  EXPECT_EQ(text.error().description(), "No such file or directory (os error 2, kind NotFound)");
#endif

  // write_file creates the file but not its folder; a caller needs create_dir_all first.
  auto written = platform::write_file(at("absent_folder/file"), "x");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind(), platform::ErrorKind::NotFound);
}

}  // namespace
