/*
 * Splits the tests into those to report on, in their given order, and a count of the rest. A test
 * must match some name filter, if there are any, and no skip filter; the Only mode also drops
 * tests not marked ignored.
 */
#include "filter.hpp"

#include <algorithm>
#include <string_view>

namespace harness {

namespace {

bool matches(std::string_view name, std::string_view filter, bool exact) {
  return exact ? name == filter : name.find(filter) != std::string_view::npos;
}

bool matches_any(std::string_view name, const std::vector<std::string>& filters, bool exact) {
  return std::any_of(filters.begin(), filters.end(),
                     [&](const std::string& filter) { return matches(name, filter, exact); });
}

}  // namespace

Selection select_tests(std::span<const TestRecord* const> tests, const Options& options) {
  Selection selection;
  for (const TestRecord* record : tests) {
    const bool wanted = options.filters.empty() || matches_any(record->name, options.filters, options.exact);
    const bool skipped = matches_any(record->name, options.skip, options.exact);
    const bool ignored_kept = options.ignored != IgnoredTests::Only || record->ignored;
    if (wanted && !skipped && ignored_kept) {
      // The ignored flag survives only in Skip mode; in the other modes a marked test is selected
      // like an ordinary one.
      selection.tests.push_back({record, record->ignored && options.ignored == IgnoredTests::Skip});
    } else {
      ++selection.filtered_out;
    }
  }
  return selection;
}

}  // namespace harness
