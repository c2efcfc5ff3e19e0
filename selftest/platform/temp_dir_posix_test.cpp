/*
 * Checks how a temporary folder is created, located and removed where file modes, FIFOs and
 * symbolic links come into play. The tests share a fixture whose scratch() folder stands in as the
 * temp directory, so leftovers can be counted there. The removal tests let a TempDir go out of
 * scope in an inner block and inspect the disk afterwards, which is why any path they still need
 * is copied out beforehand.
 */
#include "platform/temp_dir.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>

#include "support/scoped_env.hpp"
#include "support/scratch_tmpdir.hpp"

// The temporary folder's behaviour that exists on POSIX alone: file modes,
// TMPDIR, FIFOs and symbolic links.

namespace fs = std::filesystem;

namespace {

void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

std::string read(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

using TempDirTest = selftest::ScratchTmpdirTest;

bool is_empty_folder(const fs::path& path) {
  // The directory check comes first because a directory_iterator throws on a path that cannot be
  // opened. An iterator equal to the default one has no entries left.
  return fs::is_directory(path) && fs::directory_iterator(path) == fs::directory_iterator();
}

TEST_F(TempDirTest, FolderIsForItsOwnerAlone) {
  auto dir = platform::TempDir::create().value();
  struct stat info {};
  ASSERT_EQ(::stat(dir.path().c_str(), &info), 0);
  // The mask keeps the set-ID and sticky bits too, so a stray one would fail the comparison just
  // as group or other access would.
  EXPECT_EQ(info.st_mode & 07777, 0700u);
}

TEST_F(TempDirTest, TempDirectoryComesFromTmpdirElseTmpAndIsAbsolute) {
  struct Case {
    const char* label;
    std::optional<std::string> tmpdir;  // nullopt: unset
    fs::path expected;
  };
  const Case cases[] = {
      {"set", scratch().string(), scratch()},
      {"empty", "", "/tmp"},
      {"unset", std::nullopt, "/tmp"},
      {"relative", "some/where", fs::current_path() / "some/where"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    selftest::ScopedEnv env("TMPDIR", c.tmpdir.value_or(""));
    // ScopedEnv was handed an empty string for this case; without the unsetenv, "unset" would
    // merely repeat "empty".
    if (!c.tmpdir) ::unsetenv("TMPDIR");
    EXPECT_EQ(platform::temp_directory(), c.expected);
  }
}

TEST_F(TempDirTest, ReleaseRemovesFifosAndDanglingLinks) {
  fs::path path;
  {
    auto dir = platform::TempDir::create().value();
    path = dir.path();
    fs::create_directories(path / "a/b");
    ::mkfifo((path / "a/fifo").c_str(), 0600);
    fs::create_symlink("missing-target", path / "a/b/dangling");
  }
  // symlink_status examines the entry itself, so even a dangling link left at this path would
  // count as existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
  EXPECT_TRUE(is_empty_folder(scratch()));
}

TEST_F(TempDirTest, ReleaseNeverFollowsASymbolicLinkOut) {
  const fs::path outside = scratch() / "outside";
  fs::create_directories(outside / "inner");
  write(outside / "kept.txt", "kept");
  write(outside / "inner/kept.txt", "kept too");
  {
    auto dir = platform::TempDir::create().value();
    fs::create_directory_symlink(outside, dir.path() / "to_folder");
    fs::create_symlink(outside / "kept.txt", dir.path() / "to_file");
    fs::create_directories(dir.path() / "nested");
    fs::create_directory_symlink(outside / "inner", dir.path() / "nested/to_inner");
  }
  EXPECT_EQ(read(outside / "kept.txt"), "kept");
  EXPECT_EQ(read(outside / "inner/kept.txt"), "kept too");
  // The one remaining entry is "outside", which shows that the temporary folder went away together
  // with its links.
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch()), fs::directory_iterator()), 1);
}

TEST_F(TempDirTest, ReleaseOfAFolderReplacedByALinkLeavesTheTarget) {
  const fs::path outside = scratch() / "outside";
  fs::create_directories(outside);
  write(outside / "kept.txt", "kept");
  fs::path path;
  {
    auto dir = platform::TempDir::create().value();
    path = dir.path();
    // The folder is swapped for a link while dir still holds the same path, so release meets a
    // link where it made a directory. The link has to go and the target's content has to stay.
    fs::remove_all(path);
    fs::create_directory_symlink(outside, path);
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
  EXPECT_EQ(read(outside / "kept.txt"), "kept");
}

}  // namespace
