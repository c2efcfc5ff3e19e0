// A small program of tests run by our harness, so that its tests can check
// what the harness makes of every way a test ends.

#include <array>
#include <cerrno>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>

#include "harness/capture.hpp"
#include "harness/failure.hpp"
#include "harness/harness.hpp"
#include "harness/record.hpp"
#include "harness/start.hpp"
#include "harness/thread.hpp"
#include "test_record.hpp"

namespace {

using harness::Outcome;
using harness::TestRecord;

platform::Expected<int> missing_file() { return platform::unexpected(platform::Error::from_errno(ENOENT)); }

Outcome passes() { return harness::check_result(); }

Outcome speaks_and_passes() {
  harness::write_output("sample output\n");
  return harness::check_result();
}

Outcome fails_with_error() {
  // Ends the test on an error, so the line below must leave no trace in the output. The suite's
  // tests find the expected position by searching this source for the quoted text of such a call,
  // so that text must not appear on an earlier line.
  harness::expect(missing_file(), "sample open failed");
  harness::write_output("not reached\n");
  return harness::check_result();
}

Outcome fails_with_message() {
  harness::expect(std::optional<int>(), "sample value missing");
  return harness::check_result();
}

Outcome fails_unexpected() {
  harness::unwrap(missing_file());
  return harness::check_result();
}

Outcome fails_absent() {
  harness::unwrap(std::optional<int>());
  return harness::check_result();
}

Outcome fails_unequal() {
  // The actual value comes first and the expected one second, so the report reads actual 3,
  // expected 0.
  harness::assert_equal(3, 0, "sample must exit 0");
  return harness::check_result();
}

// Returns the failure instead of raising it, so its text is reported without a thread and position
// in front.
Outcome gives_failure_outcome() { return Outcome::failure("sample outcome failure"); }

Outcome throws_std_exception() { throw std::runtime_error("sample exception"); }

// The helper thread fails and ends; the test itself goes on and passes.
Outcome helper_thread_fails() {
  // No name is given, so the report shows the thread as '<unnamed>'.
  auto helper = harness::unwrap(harness::spawn_thread(std::nullopt, [] {
    // Ends the helper thread here, so "helper went on" is never written.
    harness::fail_with_message("helper thread gave up");
    harness::write_output("helper went on\n");
  }));
  harness::assert_equal(helper.join() == harness::ThreadOutcome::Failed, true, "helper must fail");
  harness::write_output("test went on\n");
  return harness::check_result();
}

// Fails on purpose, so that a run with --ignored or --include-ignored shows plainly that the body
// was entered.
Outcome ignored_body() { return Outcome::failure("ignored test ran"); }

// Needs no return statement because the call does not come back; the same goes for the next two
// bodies.
Outcome should_fail_body() { harness::fail_with_message("failing as expected"); }

Outcome should_fail_with_text() { harness::fail_with_message("a haystack with a needle"); }

// Lacks the word "needle" that its record expects, so the failure does not count as the expected
// one.
Outcome should_fail_wrong_text() { harness::fail_with_message("a haystack without it"); }

Outcome should_fail_but_passes() { return harness::check_result(); }

// Must not be entered: the record is reported as "compile ... ok", and this failure would show up
// if the body ran.
Outcome build_only_body() { return Outcome::failure("build-only test ran"); }

// Past the unit kind's critical limit of 100 ms.
Outcome slow_unit_test() {
  // At 150 ms the test still passes in an ordinary run and fails only when --ensure-time enforces
  // the limit.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  return harness::check_result();
}

// Starts every record of the suite as an integration test. Being constexpr, it lets the records be
// compile-time constants; special cases change fields afterwards, as the slow test does with its
// kind.
constexpr TestRecord record(std::string_view name, harness::TestFunction function) {
  TestRecord r = selftest::test_record(name);
  r.source_file = "selftest/harness/sample_suite.cpp";
  r.kind = harness::TestKind::Integration;
  r.function = function;
  return r;
}

constexpr TestRecord with_expected(TestRecord r, harness::ExpectedFailure expected) {
  r.expected_failure = expected;
  return r;
}

constexpr TestRecord kPasses = record("passes", passes);
constexpr TestRecord kSpeaks = record("speaks_and_passes", speaks_and_passes);
constexpr TestRecord kFailsWithError = record("fails_with_error", fails_with_error);
constexpr TestRecord kFailsWithMessage = record("fails_with_message", fails_with_message);
constexpr TestRecord kFailsUnexpected = record("fails_unexpected", fails_unexpected);
constexpr TestRecord kFailsAbsent = record("fails_absent", fails_absent);
constexpr TestRecord kFailsUnequal = record("fails_unequal", fails_unequal);
constexpr TestRecord kFailureOutcome = record("gives_failure_outcome", gives_failure_outcome);
constexpr TestRecord kThrows = record("throws_std_exception", throws_std_exception);
constexpr TestRecord kHelperThread = record("helper_thread_fails", helper_thread_fails);
constexpr TestRecord kIgnored = [] {
  TestRecord r = record("ignored_test", ignored_body);
  r.ignored = true;
  r.ignore_message = "sample reason";
  return r;
}();
constexpr TestRecord kShouldFail =
    with_expected(record("should_fail", should_fail_body), {harness::ExpectFailure::Any});
constexpr TestRecord kShouldFailWithText = with_expected(record("should_fail_with_text", should_fail_with_text),
                                                         {harness::ExpectFailure::WithMessage, "needle"});
constexpr TestRecord kShouldFailWrongText = with_expected(record("should_fail_wrong_text", should_fail_wrong_text),
                                                          {harness::ExpectFailure::WithMessage, "needle"});
constexpr TestRecord kShouldFailButPasses =
    with_expected(record("should_fail_but_passes", should_fail_but_passes), {harness::ExpectFailure::Any});
constexpr TestRecord kBuildOnly = [] {
  TestRecord r = record("build_only_test", build_only_body);
  r.build_only = true;
  return r;
}();
constexpr TestRecord kSlowUnit = [] {
  TestRecord r = record("slow_unit_test", slow_unit_test);
  r.kind = harness::TestKind::Unit;
  return r;
}();

constexpr std::array<const TestRecord*, 17> kTests{
    &kPasses,
    &kSpeaks,
    &kFailsWithError,
    &kFailsWithMessage,
    &kFailsUnexpected,
    &kFailsAbsent,
    &kFailsUnequal,
    &kFailureOutcome,
    &kThrows,
    &kHelperThread,
    &kIgnored,
    &kShouldFail,
    &kShouldFailWithText,
    &kShouldFailWrongText,
    &kShouldFailButPasses,
    &kBuildOnly,
    &kSlowUnit,
};

// Handed to harness::start by main, so the tests run inside what start sets up.
void harness_main() { harness::test_main(kTests); }

}  // namespace

int main(int argc, char** argv) { return harness::start(harness_main, argc, argv, 0); }
