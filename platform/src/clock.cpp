#include "platform/clock.hpp"

namespace platform {

namespace {

constexpr std::uint64_t kNanosPerSecond = 1'000'000'000;
// 1970-01-01 in 100 ns ticks from 1601-01-01, and the ticks in a second.
constexpr std::uint64_t kUnixEpochTicks = 116'444'736'000'000'000u;
constexpr std::uint64_t kTicksPerSecond = 10'000'000;

}  // namespace

EpochNanos nanos_since_epoch(std::int64_t seconds, std::int64_t nanos) noexcept {
  if (seconds < 0 || nanos < 0) return {};
  // Whole seconds in an out-of-range nanos carry over, as seconds * 1e9 + nanos
  // would; int64 max plus the carry still fits in 64 unsigned bits.
  const auto carry = static_cast<std::uint64_t>(nanos) / kNanosPerSecond;
  return {static_cast<std::uint64_t>(seconds) + carry,
          static_cast<std::uint32_t>(static_cast<std::uint64_t>(nanos) % kNanosPerSecond)};
}

EpochNanos nanos_since_epoch_from_ticks(std::uint64_t ticks) noexcept {
  if (ticks < kUnixEpochTicks) return {};
  const std::uint64_t since = ticks - kUnixEpochTicks;
  return {since / kTicksPerSecond, static_cast<std::uint32_t>(since % kTicksPerSecond * 100)};
}

std::string decimal(EpochNanos time) {
  if (time.seconds == 0) return std::to_string(time.nanos);
  // The nanoseconds are the last nine digits of the count.
  std::string digits = std::to_string(time.seconds);
  const std::string nanos = std::to_string(time.nanos);
  digits.append(9 - nanos.size(), '0');
  digits.append(nanos);
  return digits;
}

}  // namespace platform
