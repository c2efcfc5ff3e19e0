#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "harness/record.hpp"
#include "options.hpp"

namespace harness {

// A test the filters let through, with whether it is still to be treated as
// ignored (--ignored and --include-ignored lift the flag).
struct SelectedTest {
  const TestRecord* record;
  bool ignored;
};

struct Selection {
  std::vector<SelectedTest> tests;  // in the order given
  std::size_t filtered_out = 0;
};

// Applies the name filters, the skip filters and the ignored mode.
Selection select_tests(std::span<const TestRecord* const> tests, const Options& options);

}  // namespace harness
