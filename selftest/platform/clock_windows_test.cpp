#include "platform/clock.hpp"

#include <gtest/gtest.h>

namespace {

// GetSystemTimePreciseAsFileTime counts 100 ns ticks, so every count is a
// multiple of 100: its last two digits are "00".
TEST(UnixTimeNanos, StepsByHundredNanoseconds) {
  for (int reading = 0; reading < 1000; ++reading) {
    const platform::uint128 count = platform::unix_time_nanos();
    ASSERT_TRUE(count != 0);
    ASSERT_TRUE(count % 100 == 0) << "reading " << reading << " ends in " << static_cast<unsigned>(count % 100);
  }
}

}  // namespace
