#pragma once

#include <string_view>

#include "harness/record.hpp"

namespace selftest {

// A record with the given name and every other field at its default; set the
// fields a test cares about on the copy. (g++ 12 warns on designated
// initialisers that leave fields out.)
constexpr harness::TestRecord test_record(std::string_view name) {
  harness::TestRecord record;
  record.name = name;
  return record;
}

}  // namespace selftest
