// The one place that maps --format to its formatter.

#include "formatter.hpp"

namespace harness {

// The switch has no default label. Pretty leaves it by break, so the return below serves Pretty
// and would also serve a value that matches none of the four cases.
std::unique_ptr<Formatter> make_formatter(OutputFormat format, Console& console, FormatSettings settings) {
  switch (format) {
    case OutputFormat::Terse:
      return make_terse_formatter(console, std::move(settings));
    case OutputFormat::Json:
      return make_json_formatter(console, std::move(settings));
    case OutputFormat::Junit:
      return make_junit_formatter(console, std::move(settings));
    case OutputFormat::Pretty:
      break;
  }
  return make_pretty_formatter(console, std::move(settings));
}

}  // namespace harness
