#include "platform/clock.hpp"

namespace platform {

namespace {

// 1970-01-01 in 100 ns ticks from 1601-01-01.
constexpr std::uint64_t kUnixEpochTicks = 116'444'736'000'000'000u;

}  // namespace

uint128 nanos_since_epoch(std::int64_t seconds, std::int64_t nanos) noexcept {
  if (seconds < 0 || nanos < 0) return 0;
  return static_cast<uint128>(seconds) * 1'000'000'000u + static_cast<uint128>(nanos);
}

uint128 nanos_since_epoch_from_ticks(std::uint64_t ticks) noexcept {
  if (ticks < kUnixEpochTicks) return 0;
  return static_cast<uint128>(ticks - kUnixEpochTicks) * 100u;
}

}  // namespace platform
