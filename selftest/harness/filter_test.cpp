#include "filter.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "test_record.hpp"

namespace harness {
namespace {

using selftest::test_record;

constexpr TestRecord kAlpha = test_record("net::alpha");
constexpr TestRecord kAlphabet = test_record("net::alphabet");
constexpr TestRecord kBeta = test_record("disk::beta");
// Built in a lambda so that the fields can be changed while the record stays a compile-time
// constant.
constexpr TestRecord kSlow = [] {
  TestRecord record = test_record("disk::slow");
  record.ignored = true;
  record.ignore_message = "too slow";
  return record;
}();
// The expected names in the cases follow this order.
constexpr std::array<const TestRecord*, 4> kTests{&kAlpha, &kAlphabet, &kBeta, &kSlow};

struct Case {
  const char* what;
  Options options;
  std::vector<std::string> selected;  // names, "!" marking those still ignored
  // Tests dropped by the ignored mode count too: asking only for ignored tests leaves out 3 of the
  // 4.
  std::size_t filtered_out;
};

Options with(std::vector<std::string> filters, std::vector<std::string> skip = {}, bool exact = false,
             IgnoredTests ignored = IgnoredTests::Skip) {
  Options options;
  options.filters = std::move(filters);
  options.skip = std::move(skip);
  options.exact = exact;
  options.ignored = ignored;
  return options;
}

TEST(SelectTests, AppliesFiltersSkipsAndIgnoredMode) {
  const std::vector<Case> cases = {
      {"no filter keeps all, ignored marked",
       with({}),
       {"net::alpha", "net::alphabet", "disk::beta", "!disk::slow"},
       0},
      {"substring", with({"alpha"}), {"net::alpha", "net::alphabet"}, 2},
      {"any of several filters", with({"beta", "slow"}), {"disk::beta", "!disk::slow"}, 2},
      {"exact takes the whole name only", with({"net::alpha"}, {}, true), {"net::alpha"}, 3},
      {"exact partial selects none", with({"alpha"}, {}, true), {}, 4},
      {"skip by substring", with({}, {"alpha"}), {"disk::beta", "!disk::slow"}, 2},
      {"skip wins over filter", with({"net"}, {"bet"}), {"net::alpha"}, 3},
      {"exact skip", with({"net"}, {"net::alpha"}, true), {}, 4},
      {"exact skip spares longer names",
       with({}, {"net::alpha"}, true),
       {"net::alphabet", "disk::beta", "!disk::slow"},
       1},
      {"repeated skips", with({}, {"alpha", "beta"}), {"!disk::slow"}, 3},
      {"ignored only, flag lifted", with({}, {}, false, IgnoredTests::Only), {"disk::slow"}, 3},
      {"ignored only with a filter missing it", with({"net"}, {}, false, IgnoredTests::Only), {}, 4},
      {"include ignored lifts the flag",
       with({"disk"}, {}, false, IgnoredTests::Include),
       {"disk::beta", "disk::slow"},
       2},
      {"filter matching nothing", with({"nothing"}), {}, 4},
  };
  for (const auto& c : cases) {
    const Selection selection = select_tests(kTests, c.options);
    std::vector<std::string> names;
    for (const auto& test : selection.tests)
      names.push_back((test.ignored ? "!" : "") + std::string(test.record->name));
    EXPECT_EQ(names, c.selected) << c.what;
    EXPECT_EQ(selection.filtered_out, c.filtered_out) << c.what;
  }
}

}  // namespace
}  // namespace harness
