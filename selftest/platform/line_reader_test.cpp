#include "platform/line_reader.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "support/pipe.hpp"

namespace {

// The ordinary rules show in the collected text (see the collector's table);
// these are what the reader tells its caller beyond the lines.

TEST(LineReader, ReportsTheEndOnceTheLastLineIsTakenAndKeepsReportingIt) {
  auto pipe = selftest::make_pipe();
  ASSERT_TRUE(platform::write_all(pipe.write_end, "one\nlast"));
  pipe.write_end.reset();
  platform::LineReader reader(std::move(pipe.read_end));

  for (const char* expected : {"one", "last"}) {
    auto line = reader.next_line();
    ASSERT_TRUE(line);
    ASSERT_TRUE(line->has_value());
    EXPECT_EQ(**line, expected);
  }
  for (int again = 0; again < 2; ++again) {
    auto end = reader.next_line();
    ASSERT_TRUE(end);
    EXPECT_FALSE(end->has_value());
  }
}

TEST(LineReader, LineThatIsNotUtf8IsAnInvalidDataError) {
  auto pipe = selftest::make_pipe();
  ASSERT_TRUE(platform::write_all(pipe.write_end, "bad \xC0\xAF\n"));
  pipe.write_end.reset();
  platform::LineReader reader(std::move(pipe.read_end));

  auto line = reader.next_line();
  ASSERT_FALSE(line);
  EXPECT_EQ(line.error().kind(), platform::ErrorKind::InvalidData);
}

TEST(LineReader, FailedReadIsAnErrorNotTheEnd) {
  // Reading the write end of a pipe fails: EBADF, or "access denied" on Windows.
  auto pipe = selftest::make_pipe();
  platform::LineReader reader(std::move(pipe.write_end));

  auto line = reader.next_line();
  ASSERT_FALSE(line);
#if defined(_WIN32)
  EXPECT_EQ(line.error().os_code(), ERROR_ACCESS_DENIED);
#else
  EXPECT_EQ(line.error().os_code(), EBADF);
#endif
}

}  // namespace
