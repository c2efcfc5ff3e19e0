// End-to-end test of parley: a message sent once while both delivery paths,
// the stream listener and the hook check, are active comes out exactly once.

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "tandem_probe/child_result.hpp"
#include "tandem_probe/collector.hpp"
#include "harness/failure.hpp"
#include "harness/harness.hpp"
#include "harness/record.hpp"
#include "harness/start.hpp"
#include "tandem_probe/hook_check.hpp"
#include "tandem_probe/home.hpp"
#include "tandem_probe/launcher.hpp"
#include "tandem_probe/occurrences.hpp"
#include "platform/clock.hpp"
#include "platform/termination.hpp"
#include "platform/utf8.hpp"
#include "tandem_probe/reaped_child.hpp"
#include "tandem_probe/session_info.hpp"
#include "tandem_probe/shared_output_buffer.hpp"
#include "tandem_probe/unique_name.hpp"

namespace {

using namespace std::chrono_literals;
using platform::SteadyClock;

constexpr auto kSettleDelay = 500ms;  // listener writes info.json meanwhile
constexpr auto kHandOffPause = 50ms;  // between the send and the hook check
constexpr auto kWatchWindow = 2s;     // for the marker to show anywhere
constexpr auto kWatchPause = 100ms;
constexpr auto kListenerExitWindow = 12s;  // after the stop command returned
constexpr auto kExitPollPause = 200ms;
constexpr std::size_t kExpectedTotal = 1;

// Gives both paths time to show the marker; ends at the first sighting.
void watch_for_marker(probe::SharedOutputBuffer& stream, const std::string& hook_output, const std::string& marker) {
  const auto deadline = SteadyClock::now() + kWatchWindow;
  while (SteadyClock::now() < deadline) {
    if (stream.copy_out().find(marker) != std::string::npos) return;
    if (hook_output.find(marker) != std::string::npos) return;
    platform::sleep_for(kWatchPause);
  }
}

// Until the listener has exited, a check fails, or the window has passed.
void wait_for_exit(platform::Child& listener) {
  const auto deadline = SteadyClock::now() + kListenerExitWindow;
  while (SteadyClock::now() < deadline) {
    const auto exited = listener.try_wait();
    // An error ends the wait as an exit does; an empty optional means the listener is still
    // running.
    if (!exited || exited->has_value()) return;
    platform::sleep_for(kExitPollPause);
  }
}

// Where the test function's name stands in this file, for the harness's
// listing: on the line right below, after "void ".
constexpr std::size_t kNameColumn = 6;
constexpr std::size_t kNameLine = __LINE__ + 1;
void stream_and_hook_check_deliver_exactly_once() {
  const probe::Home home = probe::make_home();
  const std::string session = probe::unique_name("tandem_probe");

  probe::ReapedChild listener(probe::spawn_parley(home.path(), probe::listener_arguments(session), {}));
  platform::UniqueFd listener_output = harness::expect(listener->take_stdout(), "stream child stdout missing");

  const auto stream = probe::SharedOutputBuffer::create();
  harness::JoinHandle collector = probe::start_collector(stream, std::move(listener_output));

  platform::sleep_for(kSettleDelay);
  const std::string session_id = probe::read_session_id(probe::info_path(home.path(), session));

  const std::string marker = "RACE_TOKEN_" + probe::unique_name("body");
  const probe::ChildResult result = probe::send_message(home.path(), session, marker);
  if (result.exit_code != 0) {
    harness::assert_equal(result.exit_code, 0,
                          "send must exit 0; stderr: " + platform::replace_invalid_utf8(result.stderr_bytes));
  }

  platform::sleep_for(kHandOffPause);
  const probe::HookCheckResult hook = probe::run_hook_check(home.path(), session_id);
  harness::assert_equal(hook.exit_code, 0, "hook-check must always exit 0");

  watch_for_marker(*stream, hook.output, marker);

  probe::request_stop(home.path(), session);
  wait_for_exit(listener.get());
  (void)listener->kill();
  (void)listener->wait();
  (void)collector.join();

  const std::string stream_output = stream->copy_out();
  const std::size_t stream_count = probe::count_occurrences(stream_output, marker);
  const std::size_t hook_count = probe::count_occurrences(hook.output, marker);
  harness::assert_equal(stream_count + hook_count, kExpectedTotal,
                        "exactly-once invariant violated: stream_count=" + std::to_string(stream_count) +
                            " hook_count=" + std::to_string(hook_count) +
                            " (expected total=1)\nstream stdout: " + stream_output + "\nhook stdout: " + hook.output);
}

harness::Outcome run_test_entry() {
  stream_and_hook_check_deliver_exactly_once();
  return harness::check_result();
}

// This file, relative to the project's root, in the platform's own form.
#if defined(_WIN32)
constexpr std::string_view kSourceFile = "tests\\tandem_probe.cpp";
#else
constexpr std::string_view kSourceFile = "tests/tandem_probe.cpp";
#endif

constexpr harness::TestRecord kRecord{
    .name = "stream_and_hook_check_deliver_exactly_once",
    .ignored = false,
    .ignore_message = std::nullopt,
    .source_file = kSourceFile,
    .start_line = kNameLine,
    .start_column = kNameColumn,
    .end_line = kNameLine,
    .end_column = kNameColumn + 42,
    .expected_failure = {},
    .build_failure_expected = false,
    .build_only = false,
    .kind = harness::TestKind::Integration,
    .function = run_test_entry,
};

// Holds a pointer to kRecord, which has static storage and so stays valid for the whole run.
constexpr std::array<const harness::TestRecord*, 1> kTests{&kRecord};

void harness_main() { harness::test_main(kTests); }

}  // namespace

int main(int argc, char** argv) {
  // Before any thread or child starts, so that every thread inherits the
  // blocked signals. Should it fail, the probe runs as it would without it.
  (void)platform::tear_down_on_termination_signals();
  return harness::start(harness_main, argc, argv, 0);
}
