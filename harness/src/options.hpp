#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/expected.hpp"

namespace harness {

enum class OutputFormat { Pretty, Terse, Json, Junit };
enum class ColorChoice { Auto, Always, Never };
// Which tests the ignored flag lets through.
enum class IgnoredTests { Skip, Only, Include };

// Everything the command line can ask of the harness.
struct Options {
  std::vector<std::string> filters;
  std::vector<std::string> skip;
  bool exact = false;
  bool list = false;
  IgnoredTests ignored = IgnoredTests::Skip;
  std::optional<std::size_t> test_threads;  // empty: the hardware's concurrency
  bool capture = true;
  bool show_output = false;
  OutputFormat format = OutputFormat::Pretty;
  ColorChoice color = ColorChoice::Auto;
  bool report_time = false;
  bool ensure_time = false;
  bool fail_fast = false;
  bool help = false;
};

// Parses the arguments after the program's own path. The error's message is
// the text of the "error: ..." line.
platform::Expected<Options> parse_options(std::span<const std::string_view> arguments);

// The usage text that --help prints.
std::string usage(std::string_view program);

}  // namespace harness
