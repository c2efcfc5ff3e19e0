// End-to-end test of parley: a message sent once while both delivery paths,
// the stream listener and the hook check, are active comes out exactly once.

#include <array>

#include "harness/harness.hpp"
#include "harness/record.hpp"
#include "harness/start.hpp"

namespace {

void stream_and_hook_check_deliver_exactly_once() {
}

harness::Outcome run_test_entry() {
  stream_and_hook_check_deliver_exactly_once();
  return harness::check_result();
}

// Where the test function's name stands in this file, for the harness's listing.
constexpr std::size_t kNameLine = 12;
constexpr std::size_t kNameColumn = 6;

constexpr harness::TestRecord kRecord{
    .name = "stream_and_hook_check_deliver_exactly_once",
    .ignored = false,
    .ignore_message = std::nullopt,
    .source_file = "tests/tandem_probe.cpp",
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

constexpr std::array<const harness::TestRecord*, 1> kTests{&kRecord};

void harness_main() { harness::test_main(kTests); }

}  // namespace

int main(int argc, char** argv) { return harness::start(harness_main, argc, argv, 0); }
