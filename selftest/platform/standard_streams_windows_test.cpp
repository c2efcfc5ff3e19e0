/*
 * Points a standard handle of this process at a pipe, lets the platform layer write, and compares
 * the bytes that come out. A test must let go of every write end, including duplicates, before it
 * drains the pipe, because the read ends only then.
 */
#include "platform/standard_streams.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/pipe.hpp"
#include "support/windows.hpp"

namespace {

// A pipe set as this process's standard output or error for one scope.
class RedirectedStream {
 public:
  // The members, pipe_ included, are initialised before the body runs, so the write end exists
  // when it is installed.
  explicit RedirectedStream(DWORD which) : which_(which), saved_(::GetStdHandle(which)) {
    ::SetStdHandle(which_, pipe_.write_end.get());
  }
  RedirectedStream(const RedirectedStream&) = delete;
  RedirectedStream& operator=(const RedirectedStream&) = delete;
  // Runs before pipe_ is destroyed, so the standard handle does not go on naming a closed pipe.
  ~RedirectedStream() { ::SetStdHandle(which_, saved_); }

  // Everything written so far, once every write end is closed.
  std::string drained() {
    ::SetStdHandle(which_, saved_);
    // While this end stayed open, the loop below would never see the end of the pipe.
    pipe_.write_end.reset();
    std::string text;
    char buffer[4096];
    for (;;) {
      auto got = platform::read_some(pipe_.read_end, buffer);
      // A failed read counts as the end too, and returns what has arrived so far.
      if (!got || *got == 0) return text;
      text.append(buffer, *got);
    }
  }

 private:
  DWORD which_;
  HANDLE saved_;
  selftest::Pipe pipe_ = selftest::make_pipe();
};

TEST(DuplicateStandardOutput, IsANewHandleOfTheSameStreamThatNoChildInherits) {
  RedirectedStream stdout_pipe(STD_OUTPUT_HANDLE);
  std::string written;
  {
    // The block closes the duplicate before the pipe is drained.
    auto fd = platform::duplicate_standard_output();
    ASSERT_TRUE(fd) << fd.error().description();
    EXPECT_NE(fd->get(), ::GetStdHandle(STD_OUTPUT_HANDLE));
    DWORD flags = 0;
    ASSERT_TRUE(::GetHandleInformation(fd->get(), &flags));
    EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u);
    ASSERT_TRUE(platform::write_text(*fd, "through the copy\n"));
  }
  DWORD flags = 0;
  EXPECT_TRUE(::GetHandleInformation(::GetStdHandle(STD_OUTPUT_HANDLE), &flags))
      << "closing the duplicate closed standard output";
  // Bytes unchanged, with no "\r" put in: a pipe is no console.
  EXPECT_EQ(stdout_pipe.drained(), "through the copy\n");
}

TEST(WriteStandardError, WritesTheBytesOfTheTextToAPipe) {
  RedirectedStream stderr_pipe(STD_ERROR_HANDLE);
  platform::write_standard_error("caf\xC3\xA9\n");
  // An empty text must add nothing, not even a line break.
  platform::write_standard_error("");
  EXPECT_EQ(stderr_pipe.drained(), "caf\xC3\xA9\n");
}

TEST(IsTerminal, IsFalseForAPipeAndForNoHandleAndSoIsColour) {
  auto pipe = selftest::make_pipe();
  for (const platform::UniqueFd* fd : {&pipe.read_end, &pipe.write_end}) {
    EXPECT_FALSE(platform::is_terminal(*fd));
    EXPECT_FALSE(platform::shows_colour(*fd));
  }
  EXPECT_FALSE(platform::is_terminal(platform::UniqueFd()));
  EXPECT_FALSE(platform::shows_colour(platform::UniqueFd()));
}

}  // namespace
