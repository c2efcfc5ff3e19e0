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

TEST(NanosSinceEpoch, FromWindowsTicksCountsHundredsOfNanosecondsAndIsZeroBeforeTheEpoch) {
  constexpr std::uint64_t kEpoch = 116'444'736'000'000'000u;  // 1970 in ticks from 1601
  constexpr auto kMaxTicks = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    std::uint64_t ticks;
    platform::uint128 expected;
  };
  const Case cases[] = {
      {kEpoch, 0},
      {kEpoch + 1, 100},
      {kEpoch - 1, 0},
      {0, 0},
      {kEpoch + 17'000'000'001'234'567u, 1'700'000'000'123'456'700u},
      // d x 100 passes 64 bits: the count must not wrap.
      {kMaxTicks, static_cast<platform::uint128>(kMaxTicks - kEpoch) * 100u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ticks << " ticks");
    EXPECT_TRUE(platform::nanos_since_epoch_from_ticks(c.ticks) == c.expected);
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
  const platform::uint128 reading = platform::unix_time_nanos();
  const platform::uint128 after = nanos_of(system_clock::now()) + 1000;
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
