/*
 * Checks that the temp directory follows the TMP variable in each spelling of its trailing
 * separator, and that releasing a folder removes links without touching what they point to. The
 * link test first finds out whether the system can make symbolic links and skips itself if not.
 * Its checks run after the inner block, once the folder has been released.
 */
#include "platform/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "support/scoped_env.hpp"
#include "support/scratch_tmpdir.hpp"
#include "support/windows.hpp"

// The temporary folder's behaviour that exists on Windows alone: the folder
// GetTempPathW names, and links made with CreateSymbolicLinkW.

namespace fs = std::filesystem;

namespace {

void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

std::string read(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

using TempDirTest = selftest::ScratchTmpdirTest;

TEST_F(TempDirTest, TempDirectoryIsWhereGetTempPathWPointsWithoutItsTrailingSeparator) {
  const std::string folder = scratch().string();
  // The same folder three ways: bare, with a trailing backslash, and with forward slashes
  // throughout.
  for (const std::string& tmp : {folder, folder + "\\", scratch().generic_string() + "/"}) {
    SCOPED_TRACE(tmp);
    selftest::ScopedEnv env("TMP", tmp);
    // native() compares the exact characters; path equality would treat forward and backward
    // slashes alike and hide a spelling left unconverted.
    EXPECT_EQ(platform::temp_directory().native(), scratch().native());
    auto dir = platform::TempDir::create();
    ASSERT_TRUE(dir) << dir.error().description();
    EXPECT_EQ(dir->path().parent_path().native(), scratch().native());
  }
}

TEST_F(TempDirTest, ReleaseNeverFollowsALinkOut) {
  const fs::path outside = scratch() / "outside";
  fs::create_directories(outside / "inner");
  write(outside / "kept.txt", "kept");
  write(outside / "inner\\kept.txt", "kept too");
  {
    auto dir = platform::TempDir::create().value();
    // Made, and there as a link: Wine 8 reports success and makes none.
    const auto link = [](const fs::path& at, const fs::path& target, DWORD flags) {
      const DWORD unprivileged = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
      // INVALID_FILE_ATTRIBUTES has every bit set, so it passes the reparse-point test as well;
      // the last condition is what rejects a link that is not there.
      return ::CreateSymbolicLinkW(at.c_str(), target.c_str(), flags | unprivileged) != 0 &&
             (::GetFileAttributesW(at.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
             ::GetFileAttributesW(at.c_str()) != INVALID_FILE_ATTRIBUTES;
    };
    if (!link(dir.path() / "to_folder", outside, SYMBOLIC_LINK_FLAG_DIRECTORY)) {
      // Skipping returns from the test body, so dir is still released on the way out.
      GTEST_SKIP() << "this system makes no symbolic links (error " << ::GetLastError() << ")";
    }
    // One link has already been made, so from here on a failure counts as a real one and no longer
    // as a reason to skip.
    ASSERT_TRUE(link(dir.path() / "to_file", outside / "kept.txt", 0));
    fs::create_directories(dir.path() / "nested");
    ASSERT_TRUE(link(dir.path() / "nested\\to_inner", outside / "inner", SYMBOLIC_LINK_FLAG_DIRECTORY));
  }
  EXPECT_EQ(read(outside / "kept.txt"), "kept");
  EXPECT_EQ(read(outside / "inner\\kept.txt"), "kept too");
  // The entry left is "outside"; the temporary folder itself is gone.
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch()), fs::directory_iterator()), 1);
}

}  // namespace
