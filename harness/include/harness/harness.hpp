#pragma once

#include <span>

#include "harness/record.hpp"

namespace harness {

// Reads the options from the command line start() was given, runs the
// selected tests and prints the report. Returns when no test failed; in its
// failure cases (a failed test, bad options, an output error) it ends the
// process with status 101.
void test_main(std::span<const TestRecord* const> tests);

}  // namespace harness
