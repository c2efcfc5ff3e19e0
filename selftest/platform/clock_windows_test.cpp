#include "platform/clock.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// GetSystemTimePreciseAsFileTime counts 100 ns ticks, so every count is a
// multiple of 100: its last two digits are "00".
TEST(UnixTimeNanos, StepsByHundredNanoseconds) {
  for (int reading = 0; reading < 1000; ++reading) {
    const std::string count = platform::decimal(platform::unix_time_nanos());
    ASSERT_GT(count.size(), 2u) << "reading " << reading;
    ASSERT_EQ(count.substr(count.size() - 2), "00") << "reading " << reading << ": " << count;
  }
}

}  // namespace
