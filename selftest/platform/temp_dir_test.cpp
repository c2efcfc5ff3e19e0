/*
 * Exercises the life of a temporary folder: creation under the scratch temp directory, failure
 * when that directory is unusable, recursive removal at the end of scope, and transfer of
 * ownership by move. Creation returns an expected-like result, which the tests either unwrap with
 * value() or inspect for its error. Paths are copied before a folder is released or moved from,
 * since the object can no longer supply them afterwards. Counting the entries of scratch() reveals
 * anything left behind.
 */
#include "platform/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "support/scoped_env.hpp"
#include "support/scratch_tmpdir.hpp"

// The temporary folder's behaviour on every platform; what only one platform
// has is in temp_dir_posix_test.cpp and temp_dir_windows_test.cpp.

namespace fs = std::filesystem;

namespace {

void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

std::string read(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool is_empty_folder(const fs::path& path) {
  // The order matters: opening a directory_iterator on a missing path throws, while is_directory
  // simply answers false.
  return fs::is_directory(path) && fs::directory_iterator(path) == fs::directory_iterator();
}

using TempDirTest = selftest::ScratchTmpdirTest;

TEST_F(TempDirTest, CreatesAnEmptyFolderDirectlyInsideTheTempDirectory) {
  auto dir = platform::TempDir::create();
  // Stops here on failure, since the dereferences below need a value; the description tells why
  // creation failed.
  ASSERT_TRUE(dir) << dir.error().description();
  const fs::path& path = dir->path();
  EXPECT_TRUE(path.is_absolute());
  // Comparing the parent, rather than a prefix, rules out an extra folder between the temp
  // directory and the new one.
  EXPECT_EQ(path.parent_path(), scratch());
  EXPECT_TRUE(is_empty_folder(path));
}

TEST_F(TempDirTest, TwoFoldersAliveAtOnceAreDistinct) {
  auto first = platform::TempDir::create().value();
  auto second = platform::TempDir::create().value();
  // Both objects are still alive here, so the second creation had to pick a name while the first
  // was taken.
  EXPECT_NE(first.path(), second.path());
  EXPECT_TRUE(fs::is_directory(first.path()));
  EXPECT_TRUE(fs::is_directory(second.path()));
}

TEST_F(TempDirTest, CreationFailsWhenTheTempDirectoryIsUnusable) {
  // A regular file in the place of a parent folder gives the second case its error, which differs
  // from that of a missing folder on POSIX.
  write(scratch() / "plain_file", "x");
  struct Case {
    const char* label;
    fs::path tmpdir;
    platform::ErrorKind kind;
    std::string description;
  };
  // Paths below a missing folder or a regular file fail for root as well.
#if defined(_WIN32)
  // The system's wording differs between Windows and Wine: the code decides.
  const Case cases[] = {
      {"missing", scratch() / "missing", platform::ErrorKind::NotFound, "(os error 3, kind NotFound)"},
      {"under a file", scratch() / "plain_file" / "sub", platform::ErrorKind::NotFound, "(os error 3, kind NotFound)"},
  };
#else
  // The two POSIX errors map to different kinds: ENOENT (2) becomes NotFound, while ENOTDIR (20)
  // has no kind of its own here and becomes Other.
  const Case cases[] = {
      {"missing", scratch() / "missing", platform::ErrorKind::NotFound,
       "No such file or directory (os error 2, kind NotFound)"},
      {"under a file", scratch() / "plain_file" / "sub", platform::ErrorKind::Other,
       "Not a directory (os error 20, kind Other)"},
  };
#endif
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    selftest::ScopedEnv env(selftest::kTempFolderVariable, c.tmpdir.string());
    auto dir = platform::TempDir::create();
    // An unexpected success ends the test, because error() below needs a failed result.
    ASSERT_FALSE(dir);
    EXPECT_EQ(dir.error().kind(), c.kind);
#if defined(_WIN32)
    // Only the end of the text is compared, so the system's wording in front of the code may vary.
    EXPECT_TRUE(dir.error().description().ends_with(c.description)) << dir.error().description();
#else
    EXPECT_EQ(dir.error().description(), c.description);
#endif
  }
  // Just "plain_file" is left: a failed creation neither makes the missing parent nor leaves a
  // partial folder behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch()), fs::directory_iterator()), 1);
}

TEST_F(TempDirTest, ReleaseRemovesAllContentAtAnyDepth) {
  fs::path path;
  {
    auto dir = platform::TempDir::create().value();
    path = dir.path();
    fs::create_directories(path / "a/b/c/d");
    write(path / "top.txt", "1");
    write(path / "a/b/c/d/deep.txt", "2");
    fs::create_directories(path / ".kiv/parleyroom/empty");
    // Read-only files too (Windows refuses to remove them as they stand).
    write(path / "a/b/read_only.txt", "3");
    // Set after the write, which would otherwise be refused. One read-only file lies deep down and
    // another at the top, so both levels of the removal meet one.
    fs::permissions(path / "a/b/read_only.txt", fs::perms::owner_read);
    write(path / "read_only_top.txt", "4");
    fs::permissions(path / "read_only_top.txt", fs::perms::owner_read);
  }
  // Checks the entry without following links; the next line then shows that nothing was moved
  // aside within the temp directory either.
  EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
  EXPECT_TRUE(is_empty_folder(scratch()));
}

TEST_F(TempDirTest, ReleaseOfAFolderGoneWhollyOrInPartIsQuiet) {
  const fs::path outside = scratch() / "outside";
  fs::create_directories(outside);
  write(outside / "kept.txt", "kept");
  struct Case {
    const char* label;
    // A plain function pointer suffices because the lambdas below capture nothing and get both
    // folders as arguments.
    void (*damage)(const fs::path& home, const fs::path& outside);
  };
  // "wholly" leaves release with no folder at all, "in part" leaves "a" without its "b"; in both,
  // the path must be gone afterwards with no error escaping.
  const Case cases[] = {
      {"wholly", [](const fs::path& home, const fs::path&) { fs::remove_all(home); }},
      {"in part", [](const fs::path& home, const fs::path&) { fs::remove_all(home / "a/b"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    fs::path path;
    {
      auto dir = platform::TempDir::create().value();
      path = dir.path();
      fs::create_directories(path / "a/b/c");
      write(path / "a/b/c/file", "x");
      // Runs while dir is alive, so the destructor at the end of this block finds the damaged
      // tree.
      c.damage(path, outside);
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
    EXPECT_EQ(read(outside / "kept.txt"), "kept");
  }
}

TEST_F(TempDirTest, MovingHandsOverTheOneFolder) {
  auto first = platform::TempDir::create().value();
  const fs::path first_path = first.path();
  {
    platform::TempDir moved(std::move(first));
    EXPECT_EQ(moved.path(), first_path);
    // The moved-from object holds an empty path, which marks it as owning nothing, so its own
    // destructor later has no folder to remove.
    EXPECT_TRUE(first.path().empty());
  }
  // Removal happened when "moved" left its block, although "first" is still in scope.
  EXPECT_FALSE(fs::exists(first_path));

  auto target = platform::TempDir::create().value();
  auto source = platform::TempDir::create().value();
  const fs::path old_target = target.path();
  const fs::path source_path = source.path();
  // Move assignment must release the folder the target already owns before or while taking over
  // the source's; otherwise old_target would stay on disk.
  target = std::move(source);
  EXPECT_FALSE(fs::exists(old_target));
  EXPECT_EQ(target.path(), source_path);
  EXPECT_TRUE(fs::is_directory(source_path));
}

}  // namespace
