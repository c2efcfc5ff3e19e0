#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "harness/record.hpp"

namespace harness {

enum class TestStatus { Passed, Failed, Ignored };

// How a test's duration compares with its kind's limits.
enum class TimeVerdict { Fine, Warn, Critical };

// What the runner reports of one finished test.
struct TestFinished {
  const TestRecord* record = nullptr;
  TestStatus status = TestStatus::Passed;
  // Why a test failed without a failure of its own (an expected failure that
  // did not come, a time limit), or the ignore message.
  std::string note;
  std::chrono::nanoseconds exec_time{0};
  TimeVerdict time_verdict = TimeVerdict::Fine;
  std::string output;           // the captured output
  std::string failure_message;  // the text the test failed with, if it did
};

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

inline double seconds(std::chrono::nanoseconds duration) {
  return std::chrono::duration<double>(duration).count();
}

}  // namespace harness
