#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "harness/record.hpp"

namespace harness {

// How one test ended; each way carries only what it has to say.
struct Passed {};
// `message` is what the test's own failure said, empty when it did not fail
// itself; `note` is why the harness counts it failed beyond that (an expected
// failure that did not come, or came without its text), empty when none.
struct Failed {
  std::string message;
  std::string note;
};
// Not run for its ignored flag; `message` is its ignore message, or empty.
struct Ignored {
  std::string message;
};
// It passed but ran past its kind's critical time limit under --ensure-time.
// `message` is what its expected failure said, when it had one.
struct TimedOut {
  std::string message;
};
using TestResult = std::variant<Passed, Failed, Ignored, TimedOut>;

// What the report says of a test that ran past its time limit.
inline constexpr std::string_view kTimeLimitNote = "time limit exceeded";

// Lambdas for std::visit, one per alternative.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

inline bool is_failure(const TestResult& result) {
  return std::holds_alternative<Failed>(result) || std::holds_alternative<TimedOut>(result);
}

// How a test's duration compares with its kind's limits.
enum class TimeVerdict { Fine, Warn, Critical };

// What the runner reports of one finished test.
struct TestFinished {
  const TestRecord* record = nullptr;
  TestResult result;
  std::chrono::nanoseconds exec_time{0};
  TimeVerdict time_verdict = TimeVerdict::Fine;
  std::string output;  // the captured output, whether a report shows it or not
};

// The captured output that a report shows for the test, the same for every
// format: a failed test's always, a passed one's only with --show-output, an
// ignored one's never. Present but empty when shown with nothing captured.
inline std::optional<std::string_view> shown_output(const TestFinished& finished, bool show_output) {
  const bool shown = std::visit(Overloaded{
                                    [&](const Passed&) { return show_output; },
                                    [](const Failed&) { return true; },
                                    [](const Ignored&) { return false; },
                                    [](const TimedOut&) { return true; },
                                },
                                finished.result);
  if (!shown) return std::nullopt;
  return std::string_view(finished.output);
}

struct SuiteFinished {
  std::size_t passed = 0;
  std::size_t failed = 0;
  std::size_t ignored = 0;
  std::size_t filtered_out = 0;
  std::chrono::nanoseconds exec_time{0};

  bool ok() const noexcept { return failed == 0; }
};

// The word that marks a test which is built but not run, or empty.
inline std::string_view mode_word(const TestRecord& record) {
  if (record.build_failure_expected) return "compile fail";
  if (record.build_only) return "compile";
  return {};
}

inline double seconds(std::chrono::nanoseconds duration) { return std::chrono::duration<double>(duration).count(); }

}  // namespace harness
