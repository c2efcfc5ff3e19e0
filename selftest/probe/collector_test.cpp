/*
 * Feeds a collector thread through a pipe and checks which lines end up in the shared buffer.
 * Complete lines appear with CR LF turned into LF, a partial line stays hidden until its newline
 * or the end of output, and invalid UTF-8 ends the collection. Closing the write end is what lets
 * the thread finish on otherwise valid input, so the tests reset it before joining. The buffer is
 * shared by reference count between the test and the thread.
 */
#include "tandem_probe/collector.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/error.hpp"
#include "support/pipe.hpp"

namespace {

using namespace std::chrono_literals;

struct Case {
  const char* name;
  std::vector<std::string> chunks;  // each reaches the collector in reads of its own
  std::string expected;             // the buffer's text once the output has ended
};

// Plays the chunks through a real pipe and returns the buffer's text after the thread has ended,
// so the copy is final.
std::string collect(const std::vector<std::string>& chunks) {
  auto pipe = selftest::make_pipe();
  auto buffer = probe::SharedOutputBuffer::create();
  auto collector = probe::start_collector(buffer, std::move(pipe.read_end));
  for (const auto& chunk : chunks) {
    // Once the collector has stopped, later chunks find no reader.
    if (!platform::write_all(pipe.write_end, chunk)) break;
    // Waiting for the pipe to empty keeps chunks apart; otherwise "a\r" and "\n" could arrive in
    // one read, and the split case would test nothing new.
    selftest::wait_until_drained(pipe.write_end);
  }
  // Must come before join: the collector sees the end of output once the write end is closed, and
  // would otherwise wait for more.
  pipe.write_end.reset();
  EXPECT_EQ(collector.join(), harness::ThreadOutcome::Returned);
  return buffer->copy_out();
}

TEST(Collector, CollectsLinesByTheReadersRules) {
  // 41083 characters, deliberately not a multiple of 8192, so the newline falls inside a block
  // rather than at its edge.
  const std::string long_line(5 * 8192 + 123, 'x');
  const std::vector<Case> cases = {
      {"lines ending in LF", {"one\ntwo\n"}, "one\ntwo\n"},
      {"CR LF becomes LF", {"one\r\ntwo\r\n"}, "one\ntwo\n"},
      {"CR CR LF keeps one CR", {"a\r\r\n"}, "a\r\n"},
      {"CR inside a line stays", {"a\rb\n"}, "a\rb\n"},
      {"CR and LF in different reads", {"a\r", "\n"}, "a\n"},
      {"empty lines stay", {"\n\nx\n\n"}, "\n\nx\n\n"},
      {"unterminated tail is a last line", {"a\nrest"}, "a\nrest\n"},
      {"CR at the end of the tail stays", {"a\nrest\r"}, "a\nrest\r\n"},
      {"empty output", {}, ""},
      {"FF line stops the collection", {"good\n", "bad \xFF\n", "later\n"}, "good\n"},
      {"surrogate line stops the collection", {"good\n\xED\xA0\x80\nlater\n"}, "good\n"},
      {"invalid unterminated tail is dropped", {"good\n\xE2\x82"}, "good\n"},
      {"line far longer than the read buffer", {long_line + "\ntail\n"}, long_line + "\ntail\n"},
      {"line written in many pieces", {"ab", "cd", "ef\ngh", "\n"}, "abcdef\ngh\n"},
      {"character split across reads", {"caf\xC3", "\xA9 \xF0\x9F", "\x98\x80\n"}, "caf\xC3\xA9 \xF0\x9F\x98\x80\n"},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    EXPECT_EQ(collect(test_case.chunks), test_case.expected);
  }
}

TEST(Collector, PartialLineShowsInNoCopyUntilItsNewlineArrives) {
  auto pipe = selftest::make_pipe();
  auto buffer = probe::SharedOutputBuffer::create();
  auto collector = probe::start_collector(buffer, std::move(pipe.read_end));

  ASSERT_TRUE(platform::write_all(pipe.write_end, "first\npart"));
  selftest::wait_until_drained(pipe.write_end);
  // The collector holds "part" by now; give a wrong one time to show it.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(buffer->copy_out(), "first\n");

  ASSERT_TRUE(platform::write_all(pipe.write_end, "ial\n"));
  // A drained pipe means that the bytes were read, not that the line is in the buffer yet, so the
  // test polls, for at most ten seconds.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  std::string seen;
  while ((seen = buffer->copy_out()) != "first\npartial\n" && std::chrono::steady_clock::now() < deadline) {
    // Until the whole line shows, each copy must still be the old text; a line appended in two
    // steps could be caught here as "first\npart".
    EXPECT_EQ(seen, "first\n");
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(seen, "first\npartial\n");

  pipe.write_end.reset();
  EXPECT_EQ(collector.join(), harness::ThreadOutcome::Returned);
}

TEST(Collector, InvalidLineEndsTheCollectorAndClosesTheReadEnd) {
  auto pipe = selftest::make_pipe();
  auto buffer = probe::SharedOutputBuffer::create();
  auto collector = probe::start_collector(buffer, std::move(pipe.read_end));

  ASSERT_TRUE(platform::write_all(pipe.write_end, "kept\n\xFF\n"));
  // Ends on its own, with the write end still open.
  EXPECT_EQ(collector.join(), harness::ThreadOutcome::Returned);

  // The thread has ended and its read end is closed, so the write fails at once rather than
  // filling a pipe that nobody reads.
  auto late = platform::write_all(pipe.write_end, "later\n");
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().kind(), platform::ErrorKind::BrokenPipe);
  EXPECT_EQ(buffer->copy_out(), "kept\n");
}

TEST(Collector, KeepsTheBufferAliveAfterTheTestReleasesItsReference) {
  auto pipe = selftest::make_pipe();
  auto buffer = probe::SharedOutputBuffer::create();
  // Observes the buffer without keeping it alive. The move on the next line gives up the test's
  // own reference, so the collector's side holds what remains.
  std::weak_ptr<probe::SharedOutputBuffer> watch = buffer;
  auto collector = probe::start_collector(std::move(buffer), std::move(pipe.read_end));

  ASSERT_TRUE(platform::write_all(pipe.write_end, "appended after the test let go\n"));
  selftest::wait_until_drained(pipe.write_end);
  // The bytes have been taken from the pipe, but the write end is open, so the thread is still
  // running and must still own the buffer.
  EXPECT_FALSE(watch.expired());

  pipe.write_end.reset();
  // By the time join returns, the thread must have dropped its reference, even though the
  // collector object itself is still in scope.
  collector.join();
  EXPECT_TRUE(watch.expired()) << "the collector's reference was the last one";
}

}  // namespace
