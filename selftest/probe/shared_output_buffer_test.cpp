/*
 * Pins down how the shared output buffer stores lines, and what a failure under its lock does to
 * whoever uses it next. The first two tests append and copy on a single thread. The last two raise
 * a failure inside with_lock, once on a spawned thread and once on the test's own, and then expect
 * the other side to fail with the marked-lock message. The mark has to be in place before the
 * other side runs, so both confirm the first failure before going on.
 */
#include "tandem_probe/shared_output_buffer.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tandem_probe/collector.hpp"
#include "harness/capture.hpp"
#include "harness/failure.hpp"
#include "harness/thread.hpp"
#include "support/pipe.hpp"
#include "support/raised.hpp"

namespace probe {

// Raises a failure while holding the buffer's lock, as an allocation failure
// inside an append or a copy would.
struct SharedOutputBufferTestAccess {
  static void fail_under_lock(SharedOutputBuffer& buffer) {
    // The failure has to leave through with_lock: it is unwinding past the held lock that leaves
    // the mark.
    buffer.with_lock([] { harness::fail_with_message("failed while holding the lock"); });
  }
};

}  // namespace probe

namespace {

using probe::SharedOutputBuffer;
using probe::SharedOutputBufferTestAccess;

const std::string kMarkedFailure =
    "expected success, found an error: the shared output buffer's lock was left marked by a failure (kind Other)";

TEST(SharedOutputBuffer, AppendsEachLineWithOneNewline) {
  auto buffer = SharedOutputBuffer::create();
  EXPECT_EQ(buffer->copy_out(), "");
  buffer->append_line("one");
  buffer->append_line("");
  buffer->append_line("cr stays\r");
  EXPECT_EQ(buffer->copy_out(), "one\n\ncr stays\r\n");
}

TEST(SharedOutputBuffer, LongTextKeepsEveryLineInOrder) {
  // Several megabytes, with lines of every size around the storage's own
  // steps, one of them longer than any step.
  auto buffer = SharedOutputBuffer::create();
  std::string expected;
  for (std::size_t i = 0; i < 3000; ++i) {
    // The number in front makes a lost or swapped line show. Filler grows from 0 to 1499 letters
    // and starts over: i = 1499 gives 4 + 1499 = 1503 bytes, i = 1500 just "1500".
    const std::string line = std::to_string(i) + std::string(i % 1500, static_cast<char>('a' + i % 26));
    buffer->append_line(line);
    expected += line + "\n";
    if (i == 1000) {
      const std::string huge(3 << 20, 'h');
      buffer->append_line(huge);
      expected += huge + "\n";
    }
  }
  // Compared inside EXPECT_TRUE, so that a mismatch does not print megabytes of text.
  EXPECT_TRUE(buffer->copy_out() == expected);
}

TEST(SharedOutputBuffer, FailureOnTheCollectorSideFailsEveryLaterCopy) {
  auto buffer = SharedOutputBuffer::create();
  buffer->append_line("before");
  auto holder = harness::spawn_thread_with_capture(std::nullopt, std::make_shared<harness::Capture>(), [buffer] {
    SharedOutputBufferTestAccess::fail_under_lock(*buffer);
  });
  ASSERT_TRUE(holder);
  // Joined before any copy, so the mark is already there when this thread asks for the lock.
  ASSERT_EQ(holder->join(), harness::ThreadOutcome::Failed);

  // The second round shows that a failed copy does not clear the mark.
  for (int copy = 0; copy < 2; ++copy) {
    const auto raised = selftest::run_capturing([&] { buffer->copy_out(); });
    EXPECT_TRUE(raised.failed);
    EXPECT_EQ(raised.message, kMarkedFailure);
    EXPECT_NE(raised.report.find(kMarkedFailure), std::string::npos);
  }
}

TEST(SharedOutputBuffer, FailureOnTheTestSideEndsTheCollectorAlone) {
  auto buffer = SharedOutputBuffer::create();
  const auto raised = selftest::run_capturing([&] { SharedOutputBufferTestAccess::fail_under_lock(*buffer); });
  ASSERT_TRUE(raised.failed);

  auto test_capture = std::make_shared<harness::Capture>();
  harness::CaptureScope scope(test_capture);
  auto pipe = selftest::make_pipe();
  auto collector = probe::start_collector(buffer, std::move(pipe.read_end));
  // Must stay directly below the start_collector call: __LINE__ - 1 is that call's line, which the
  // report is searched for.
  const int started_at = __LINE__ - 1;
  ASSERT_TRUE(platform::write_all(pipe.write_end, "line\n"));
  // Once joined, the collector has written its report and let go of the read end, which the checks
  // below rely on.
  EXPECT_EQ(collector.join(), harness::ThreadOutcome::Failed);

  const std::string report = test_capture->contents();
  EXPECT_NE(report.find("thread '<unnamed>'"), std::string::npos) << report;
  EXPECT_NE(report.find(kMarkedFailure), std::string::npos) << report;
  // The collector thread's failure names where the collector was started.
  EXPECT_NE(report.find("shared_output_buffer_test.cpp:" + std::to_string(started_at) + ":"), std::string::npos)
      << report;
  // Its failure released the read end on the way out.
  EXPECT_FALSE(platform::write_all(pipe.write_end, "later\n"));
}

}  // namespace
