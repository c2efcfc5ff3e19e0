/*
 * Checks that a unique name is the prefix, the process id and a nanosecond count joined by
 * underscores, with the count written in full even where it exceeds 64 bits. The formatting tests
 * pass fixed readings. The last test takes a name from the real clock, parses its count back and
 * expects it between two readings taken around the call.
 */
#include "tandem_probe/unique_name.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

TEST(FormatUniqueName, JoinsPrefixPidAndCountInPlainDecimal) {
  // The count is seconds times 10^9 plus nanoseconds, so here the 20 digits of UINT64_MAX are
  // followed by nine nines, 29 digits in all.
  constexpr platform::EpochNanos kLargest{UINT64_MAX, 999'999'999};
  struct Case {
    std::string_view prefix;
    std::uint32_t pid;
    platform::EpochNanos nanos;
    std::string_view expected;
  };
  const Case cases[] = {
      {"body", 8, {0, 100}, "body_8_100"},
      {"body", 8, {0, 0}, "body_8_0"},  // at or before the epoch
      {"", 8, {0, 100}, "_8_100"},
      {"body", 4294967295u, {0, 100}, "body_4294967295_100"},
      {"body", 0, {0, 1}, "body_0_1"},
      {"body", 8, kLargest, "body_8_18446744073709551615999999999"},
      // Just past 64 bits, where a 64-bit count would wrap.
      {"body", 8, {18'446'744'073, 709'551'616}, "body_8_18446744073709551616"},
      {"tandem_probe_12", 8, {1'700'000'000, 0}, "tandem_probe_12_8_1700000000000000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(probe::format_unique_name(c.prefix, c.pid, c.nanos), c.expected);
  }
}

TEST(FormatUniqueName, AReadingBeforeTheEpochCountsZero) {
  EXPECT_EQ(probe::format_unique_name("body", 8, platform::nanos_since_epoch(0, 0)), "body_8_0");
  // Minus one second plus 999,999,900 ns is 100 ns before the epoch, so a negative second with a
  // large nanosecond part still counts as zero.
  EXPECT_EQ(probe::format_unique_name("body", 8, platform::nanos_since_epoch(-1, 999'999'900)), "body_8_0");
}

// The count's text back as a reading: its last nine digits are the nanoseconds.
platform::EpochNanos parse_decimal(std::string_view digits) {
  // With nine digits or fewer there is no seconds part: "100" gives {0, 100}. The empty text is
  // then replaced by 0, as std::stoull would throw on it.
  const std::size_t split = digits.size() > 9 ? digits.size() - 9 : 0;
  const std::string seconds(digits.substr(0, split));
  return {seconds.empty() ? 0 : std::stoull(seconds),
          static_cast<std::uint32_t>(std::stoul(std::string(digits.substr(split))))};
}

TEST(UniqueName, TakesThisProcessAndTheSystemClockNow) {
  const std::string head = "tandem_probe_" + std::to_string(platform::process_id()) + "_";
  const platform::EpochNanos before = platform::unix_time_nanos();
  const std::string name = probe::unique_name("tandem_probe");
  const platform::EpochNanos after = platform::unix_time_nanos();

  ASSERT_EQ(name.substr(0, head.size()), head);
  const std::string count = name.substr(head.size());
  ASSERT_FALSE(count.empty());
  EXPECT_TRUE(std::all_of(count.begin(), count.end(), [](char c) { return c >= '0' && c <= '9'; }));
  EXPECT_NE(count.front(), '0');
  const platform::EpochNanos nanos = parse_decimal(count);
  // Both ends are inclusive, since the clock may show the same reading for neighbouring calls.
  EXPECT_TRUE(before <= nanos && nanos <= after);
#if defined(_WIN32)
  // The clock counts 100 ns ticks there.
  EXPECT_TRUE(count.ends_with("00")) << count;
#endif
}

}  // namespace
