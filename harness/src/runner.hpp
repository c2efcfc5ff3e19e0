#pragma once

#include <cstddef>

#include "console.hpp"
#include "events.hpp"
#include "filter.hpp"
#include "formatter.hpp"

namespace harness {

struct RunSettings {
  std::size_t threads = 1;  // tests at once, at least 1
  bool capture = true;
  bool fail_fast = false;
  bool time_verdicts = false;  // compare durations with the kind's limits
  bool ensure_time = false;    // fail a test past its critical limit
};

// Runs the selected tests, each on a worker thread of its own named after it,
// and reports every step to the formatter. Starts no new test after an output
// error on the console (or, with fail_fast, after a failure) but waits for
// the running ones. A worker thread that cannot start fails on the calling
// thread.
SuiteFinished run_tests(const Selection& selection, const RunSettings& settings, Formatter& formatter,
                        const Console& console);

}  // namespace harness
