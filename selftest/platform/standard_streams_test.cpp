/*
 * Checks that the duplicate of standard output is a separate descriptor whose closing leaves the
 * original usable, and that neither a pipe nor an empty descriptor counts as a terminal.
 */
#include "platform/standard_streams.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/pipe.hpp"

namespace {

TEST(DuplicateStandardOutput, IsANewDescriptorOfTheSameFileClosedOnExec) {
  auto fd = platform::duplicate_standard_output();
  ASSERT_TRUE(fd) << fd.error().description();
  EXPECT_NE(fd->get(), STDOUT_FILENO);
  struct stat ours {
  }, theirs{};
  ASSERT_EQ(::fstat(fd->get(), &ours), 0);
  ASSERT_EQ(::fstat(STDOUT_FILENO, &theirs), 0);
  // Device and inode number together identify a file, so both have to match.
  EXPECT_EQ(ours.st_dev, theirs.st_dev);
  EXPECT_EQ(ours.st_ino, theirs.st_ino);
  EXPECT_NE(::fcntl(fd->get(), F_GETFD) & FD_CLOEXEC, 0);

  fd->reset();
  EXPECT_NE(::fcntl(STDOUT_FILENO, F_GETFD), -1) << "closing the duplicate left stdout open";
}

TEST(IsTerminal, IsFalseForAPipeAndForNoDescriptor) {
  auto pipe = selftest::make_pipe();
  EXPECT_FALSE(platform::is_terminal(pipe.read_end));
  EXPECT_FALSE(platform::is_terminal(platform::UniqueFd()));
}

}  // namespace
