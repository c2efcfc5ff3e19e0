#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace harness {

// Success, or a failure with its text: what a test function gives the harness.
class Outcome {
 public:
  static Outcome success() { return Outcome(std::nullopt); }
  static Outcome failure(std::string message) { return Outcome(std::move(message)); }

  bool passed() const noexcept { return !failure_.has_value(); }
  const std::string& failure_message() const { return *failure_; }

 private:
  explicit Outcome(std::optional<std::string> failure) : failure_(std::move(failure)) {}
  std::optional<std::string> failure_;
};

// The result check: a body that returned (gave nothing) passed.
inline Outcome check_result() { return Outcome::success(); }

enum class TestKind { Unit, Integration, DocExample, Unspecified };

enum class ExpectFailure { No, Any, WithMessage };

struct ExpectedFailure {
  ExpectFailure mode = ExpectFailure::No;
  std::string_view message = {};  // for WithMessage: a text the failure message contains
};

using TestFunction = Outcome (*)();

// The harness's description of one test. Positions count from 1; the end is
// just past the last character of the test function's name.
struct TestRecord {
  std::string_view name;
  bool ignored = false;
  std::optional<std::string_view> ignore_message;
  std::string_view source_file;
  std::size_t start_line = 0;
  std::size_t start_column = 0;
  std::size_t end_line = 0;
  std::size_t end_column = 0;
  ExpectedFailure expected_failure;
  bool build_failure_expected = false;
  bool build_only = false;
  TestKind kind = TestKind::Unspecified;
  TestFunction function = nullptr;
};

}  // namespace harness
