#pragma once

#include <memory>
#include <span>
#include <string>

#include "console.hpp"
#include "events.hpp"
#include "filter.hpp"
#include "options.hpp"

namespace harness {

// What every format needs to know besides the events.
struct FormatSettings {
  bool color = false;
  bool report_time = false;
  bool show_output = false;
  bool one_at_a_time = false;  // a single test thread
  std::string suite_name;      // the program's name
};

// One output format. The runner calls the events in order; test_started and
// test_finished come on the main thread, one at a time.
class Formatter {
 public:
  virtual ~Formatter() = default;

  virtual void list(std::span<const SelectedTest> tests) = 0;

  virtual void suite_started(std::size_t test_count) = 0;
  virtual void test_started(const TestRecord& record) = 0;
  virtual void test_finished(const TestFinished& result) = 0;
  virtual void suite_finished(const SuiteFinished& summary) = 0;
};

std::unique_ptr<Formatter> make_pretty_formatter(Console& console, FormatSettings settings);
std::unique_ptr<Formatter> make_terse_formatter(Console& console, FormatSettings settings);
std::unique_ptr<Formatter> make_json_formatter(Console& console, FormatSettings settings);
std::unique_ptr<Formatter> make_junit_formatter(Console& console, FormatSettings settings);

// The formatter that --format names.
std::unique_ptr<Formatter> make_formatter(OutputFormat format, Console& console, FormatSettings settings);

}  // namespace harness
