/*
 * Checks the conversions to nanoseconds since 1970, from seconds plus nanoseconds and from Windows
 * ticks, and then the live clock and the process id. The conversions are compared as decimal text,
 * because the largest results do not fit in 64 bits. The live reading has no fixed expected value,
 * so it is bracketed between two readings of system_clock.
 */
#include "platform/clock.hpp"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include "support/windows.hpp"
#else
#include <unistd.h>
#endif

#include <cstdint>
#include <limits>

namespace {

TEST(NanosSinceEpoch, CountsWholeNanosecondsAndIsZeroBeforeTheEpoch) {
  constexpr auto kMaxSeconds = std::numeric_limits<std::int64_t>::max();
  struct Case {
    std::int64_t seconds;
    std::int64_t nanos;
    const char* expected;
  };
  const Case cases[] = {
      {0, 0, "0"},  // at the epoch
      {0, 100, "100"},
      {1, 5, "1000000005"},
      {1, 0, "1000000000"},
      {-1, 999'999'999, "0"},  // 1 ns before the epoch, as timespec holds it
      {-1'000'000, 0, "0"},
      {1'700'000'000, 123'456'789, "1700000000123456789"},
      // Beyond 64 bits: the count must not wrap.
      {kMaxSeconds, 999'999'999, "9223372036854775807999999999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.seconds << " s " << c.nanos << " ns");
    EXPECT_EQ(platform::decimal(platform::nanos_since_epoch(c.seconds, c.nanos)), c.expected);
  }
  // The pair is seconds and nanoseconds, so the decimal text is the seconds followed by nine
  // digits of nanoseconds.
  EXPECT_EQ(platform::decimal({UINT64_MAX, 999'999'999}), "18446744073709551615999999999");
}

TEST(NanosSinceEpoch, FromWindowsTicksCountsHundredsOfNanosecondsAndIsZeroBeforeTheEpoch) {
  constexpr std::uint64_t kEpoch = 116'444'736'000'000'000u;  // 1970 in ticks from 1601
  constexpr auto kMaxTicks = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    std::uint64_t ticks;
    const char* expected;
  };
  // The epoch is subtracted before scaling, and a tick below it must give 0 rather than wrap. For
  // the largest count, 18446744073709551615 - 116444736000000000 = 18330299337709551615 ticks, and
  // times 100 that is the last expected text.
  const Case cases[] = {
      {kEpoch, "0"},
      {kEpoch + 1, "100"},
      {kEpoch - 1, "0"},
      {0, "0"},
      {kEpoch + 9'999'999, "999999900"},
      {kEpoch + 10'000'000, "1000000000"},
      {kEpoch + 17'000'000'001'234'567u, "1700000000123456700"},
      // d x 100 passes 64 bits: the count must not wrap.
      {kMaxTicks, "1833029933770955161500"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ticks << " ticks");
    EXPECT_EQ(platform::decimal(platform::nanos_since_epoch_from_ticks(c.ticks)), c.expected);
  }
}

TEST(UnixTimeNanos, ReadsTheSystemClock) {
  using std::chrono::system_clock;
  // system_clock may be coarser than the reading; allow one microsecond of slack.
  auto nanos_of = [](system_clock::time_point at, std::int64_t slack) {
    const std::int64_t count =
        std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count() + slack;
    // Splits one count into the two parts the conversion takes: 1700000000123456789 becomes
    // 1700000000 s and 123456789 ns.
    return platform::nanos_since_epoch(count / 1'000'000'000, count % 1'000'000'000);
  };
  const platform::EpochNanos before = nanos_of(system_clock::now(), -1000);
  const platform::EpochNanos reading = platform::unix_time_nanos();
  const platform::EpochNanos after = nanos_of(system_clock::now(), 1000);
  // Holds only while the system clock is not set back or forward between the three readings.
  EXPECT_TRUE(before <= reading && reading <= after);
}

TEST(ProcessId, IsThisProcesssId) {
#if defined(_WIN32)
  EXPECT_EQ(platform::process_id(), ::GetCurrentProcessId());
#else
  EXPECT_EQ(platform::process_id(), static_cast<std::uint32_t>(::getpid()));
#endif
}

}  // namespace
