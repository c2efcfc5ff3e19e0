#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console.hpp"
#include "events.hpp"
#include "filter.hpp"

namespace harness {

// Pieces of text that the pretty and the terse report share.

enum class Colour { Green, Red, Yellow };

std::string coloured(std::string_view text, Colour colour, bool enabled);

// "1 test", "2 tests".
std::string counted(std::size_t count, std::string_view noun);

// "0.612s" with three decimals, as --report-time shows it.
std::string time_text(std::chrono::nanoseconds duration);

// The plain listing: one "NAME: test" line per test.
void write_listing(Console& console, std::span<const SelectedTest> tests);

// A test name with its mode word: "NAME - compile".
std::string display_name(const TestRecord& record);

// Finished tests whose output the report shows at the end.
class OutputSections {
 public:
  void add(const TestFinished& finished, bool show_output);
  // The "successes:" and "failures:" sections, as far as they have entries.
  void write(Console& console) const;

 private:
  struct Entry {
    std::string name;
    std::string output;
  };
  static void write_section(Console& console, std::string_view title, const std::vector<Entry>& entries);

  std::vector<Entry> successes_;
  std::vector<Entry> failures_;
};

// "\ntest result: ok. 1 passed; 0 failed; 0 ignored; 0 filtered out; finished in 0.61s\n\n".
std::string summary_text(const SuiteFinished& summary, bool color);

}  // namespace harness
