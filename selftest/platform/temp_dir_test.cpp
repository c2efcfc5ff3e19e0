#include "platform/temp_dir.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>

#include "support/scoped_env.hpp"
#include "support/scratch_tmpdir.hpp"

namespace fs = std::filesystem;

namespace {

void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

std::string read(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool is_empty_folder(const fs::path& path) {
  return fs::is_directory(path) && fs::directory_iterator(path) == fs::directory_iterator();
}

using TempDirTest = selftest::ScratchTmpdirTest;

TEST_F(TempDirTest, CreatesAnEmptyPrivateFolderDirectlyInsideTheTempDirectory) {
  auto dir = platform::TempDir::create();
  ASSERT_TRUE(dir) << dir.error().description();
  const fs::path& path = dir->path();
  EXPECT_TRUE(path.is_absolute());
  EXPECT_EQ(path.parent_path(), scratch());
  EXPECT_TRUE(is_empty_folder(path));
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);
}

TEST_F(TempDirTest, TwoFoldersAliveAtOnceAreDistinct) {
  auto first = platform::TempDir::create().value();
  auto second = platform::TempDir::create().value();
  EXPECT_NE(first.path(), second.path());
  EXPECT_TRUE(fs::is_directory(first.path()));
  EXPECT_TRUE(fs::is_directory(second.path()));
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
    if (!c.tmpdir) ::unsetenv("TMPDIR");
    EXPECT_EQ(platform::temp_directory(), c.expected);
  }
}

TEST_F(TempDirTest, CreationFailsWhenTheTempDirectoryIsUnusable) {
  write(scratch() / "plain_file", "x");
  struct Case {
    const char* label;
    fs::path tmpdir;
    platform::ErrorKind kind;
    std::string description;
  };
  // Paths below a missing folder or a regular file fail for root as well.
  const Case cases[] = {
      {"missing", scratch() / "missing", platform::ErrorKind::NotFound,
       "No such file or directory (os error 2, kind NotFound)"},
      {"under a file", scratch() / "plain_file" / "sub", platform::ErrorKind::Other,
       "Not a directory (os error 20, kind Other)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    selftest::ScopedEnv env("TMPDIR", c.tmpdir.string());
    auto dir = platform::TempDir::create();
    ASSERT_FALSE(dir);
    EXPECT_EQ(dir.error().kind(), c.kind);
    EXPECT_EQ(dir.error().description(), c.description);
  }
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
    ::mkfifo((path / "a/fifo").c_str(), 0600);
    fs::create_symlink("missing-target", path / "a/b/dangling");
  }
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
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch()), fs::directory_iterator()), 1);
}

TEST_F(TempDirTest, ReleaseOfAFolderGoneWhollyOrInPartIsQuiet) {
  const fs::path outside = scratch() / "outside";
  fs::create_directories(outside);
  write(outside / "kept.txt", "kept");
  struct Case {
    const char* label;
    void (*damage)(const fs::path& home, const fs::path& outside);
  };
  const Case cases[] = {
      {"wholly", [](const fs::path& home, const fs::path&) { fs::remove_all(home); }},
      {"in part", [](const fs::path& home, const fs::path&) { fs::remove_all(home / "a/b"); }},
      {"replaced by a link",
       [](const fs::path& home, const fs::path& outside) {
         fs::remove_all(home);
         fs::create_directory_symlink(outside, home);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    fs::path path;
    {
      auto dir = platform::TempDir::create().value();
      path = dir.path();
      fs::create_directories(path / "a/b/c");
      write(path / "a/b/c/file", "x");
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
    EXPECT_TRUE(first.path().empty());
  }
  EXPECT_FALSE(fs::exists(first_path));

  auto target = platform::TempDir::create().value();
  auto source = platform::TempDir::create().value();
  const fs::path old_target = target.path();
  const fs::path source_path = source.path();
  target = std::move(source);
  EXPECT_FALSE(fs::exists(old_target));
  EXPECT_EQ(target.path(), source_path);
  EXPECT_TRUE(fs::is_directory(source_path));
}

}  // namespace
