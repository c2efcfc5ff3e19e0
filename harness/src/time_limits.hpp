#pragma once

#include <chrono>
#include <optional>

#include "events.hpp"
#include "harness/record.hpp"

namespace harness {

struct TimeLimits {
  std::chrono::milliseconds warn;
  std::chrono::milliseconds critical;
};

// The limits --report-time and --ensure-time apply, chosen by the test's kind.
// An integration test normally takes about a second, so its limits leave room.
inline std::optional<TimeLimits> time_limits(TestKind kind) {
  using std::chrono::milliseconds;
  switch (kind) {
    case TestKind::Unit:
      return TimeLimits{milliseconds(50), milliseconds(100)};
    case TestKind::Integration:
      return TimeLimits{milliseconds(3000), milliseconds(10000)};
    case TestKind::DocExample:
      return TimeLimits{milliseconds(1000), milliseconds(2000)};
    case TestKind::Unspecified:
      break;
  }
  return std::nullopt;
}

inline TimeVerdict time_verdict(TestKind kind, std::chrono::nanoseconds took) {
  const auto limits = time_limits(kind);
  if (!limits) return TimeVerdict::Fine;
  if (took >= limits->critical) return TimeVerdict::Critical;
  if (took >= limits->warn) return TimeVerdict::Warn;
  return TimeVerdict::Fine;
}

}  // namespace harness
