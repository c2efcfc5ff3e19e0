/*
 * Checks the conversion of a seconds-and-nanoseconds pair to a 128-bit count, the live clock
 * reading and the process id. The conversion runs over a table of fixed values. The live reading
 * has no fixed answer, so it must fall between two readings of system_clock.
 */
#include "platform/clock.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <limits>

namespace {

TEST(NanosSinceEpoch, CountsWholeNanosecondsAndIsZeroBeforeTheEpoch) {
  // As a 128-bit constant it makes the table's products 128-bit as well, so the expected values
  // cannot wrap before the comparison.
  constexpr platform::uint128 kBillion = 1'000'000'000u;
  constexpr auto kMaxSeconds = std::numeric_limits<std::int64_t>::max();
  struct Case {
    std::int64_t seconds;
    std::int64_t nanos;
    platform::uint128 expected;
  };
  const Case cases[] = {
      {0, 0, 0},                        // at the epoch
      {0, 100, 100},
      {1, 5, kBillion + 5},
      {-1, 999'999'999, 0},             // 1 ns before the epoch, as timespec holds it
      {-1'000'000, 0, 0},
      {1'700'000'000, 123'456'789, 1'700'000'000 * kBillion + 123'456'789},
      // Beyond 64 bits: the count must not wrap.
      {kMaxSeconds, 999'999'999,
       static_cast<platform::uint128>(kMaxSeconds) * kBillion + 999'999'999},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.seconds << " s " << c.nanos << " ns");
    EXPECT_TRUE(platform::nanos_since_epoch(c.seconds, c.nanos) == c.expected);
  }
}

TEST(UnixTimeNanos, ReadsTheSystemClock) {
  using std::chrono::system_clock;
  auto nanos_of = [](system_clock::time_point at) {
    return static_cast<platform::uint128>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count());
  };
  // system_clock may be coarser than the reading; allow one microsecond of slack.
  const platform::uint128 before = nanos_of(system_clock::now()) - 1000;
  // Has to stay between the two system_clock readings, since they are its lower and upper bound.
  const platform::uint128 reading = platform::unix_time_nanos();
  const platform::uint128 after = nanos_of(system_clock::now()) + 1000;
  EXPECT_TRUE(before <= reading && reading <= after);
}

TEST(ProcessId, IsThisProcesssId) {
  EXPECT_EQ(platform::process_id(), static_cast<std::uint32_t>(::getpid()));
}

}  // namespace
