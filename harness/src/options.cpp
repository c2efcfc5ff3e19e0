#include "options.hpp"

#include <charconv>
#include <map>

namespace harness {

namespace {

platform::Unexpected bad(std::string message) {
  return platform::unexpected(
      platform::Error::custom(platform::ErrorKind::InvalidInput, std::move(message)));
}

// The options that take a value.
bool takes_value(std::string_view name) {
  return name == "--skip" || name == "--test-threads" || name == "--format" || name == "--color";
}

bool is_flag(std::string_view name) {
  for (const std::string_view flag : {"--exact", "--list", "--ignored", "--include-ignored", "--nocapture",
                                      "--no-capture", "--show-output", "-q", "--quiet", "--report-time",
                                      "--ensure-time", "--fail-fast", "-h", "--help"}) {
    if (name == flag) return true;
  }
  return false;
}

platform::Expected<std::size_t> thread_count(std::string_view text) {
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value == 0) {
    return bad("argument for --test-threads must be a number > 0 (got '" + std::string(text) + "')");
  }
  return value;
}

platform::Expected<OutputFormat> output_format(std::string_view text) {
  if (text == "pretty") return OutputFormat::Pretty;
  if (text == "terse") return OutputFormat::Terse;
  if (text == "json") return OutputFormat::Json;
  if (text == "junit") return OutputFormat::Junit;
  return bad("argument for --format must be pretty, terse, json or junit (got '" +
             std::string(text) + "')");
}

platform::Expected<ColorChoice> color_choice(std::string_view text) {
  if (text == "auto") return ColorChoice::Auto;
  if (text == "always") return ColorChoice::Always;
  if (text == "never") return ColorChoice::Never;
  return bad("argument for --color must be auto, always or never (got '" + std::string(text) +
             "')");
}

// Spellings that mean the same option share one name, so that giving it twice
// in either spelling counts as a repeat.
std::string_view canonical(std::string_view name) {
  if (name == "-h") return "--help";
  if (name == "-q" || name == "--quiet") return "--format";
  if (name == "--no-capture") return "--nocapture";
  return name;
}

}  // namespace

platform::Expected<Options> parse_options(std::span<const std::string_view> arguments) {
  Options options;
  std::map<std::string_view, std::string_view> seen;  // canonical name -> spelling given
  bool options_ended = false;

  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (options_ended || argument.size() < 2 || argument[0] != '-') {
      options.filters.emplace_back(argument);
      continue;
    }
    if (argument == "--") {
      options_ended = true;
      continue;
    }

    std::string_view name = argument;
    std::optional<std::string_view> value;
    if (const auto equals = argument.find('='); argument.starts_with("--") && equals != argument.npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
    }

    if (!takes_value(name) && !is_flag(name)) return bad("unknown option " + std::string(name));
    if (takes_value(name)) {
      if (!value) {
        if (i + 1 == arguments.size()) return bad("option " + std::string(name) + " needs a value");
        value = arguments[++i];
      }
    } else if (value) {
      return bad("option " + std::string(name) + " takes no value");
    }

    if (name != "--skip") {
      const auto [earlier, first] = seen.emplace(canonical(name), name);
      if (!first && earlier->second == name) return bad("option " + std::string(name) + " given more than once");
      if (!first) return bad("option " + std::string(name) + " repeats " + std::string(earlier->second));
    }

    if (name == "--skip") {
      options.skip.emplace_back(*value);
    } else if (name == "--exact") {
      options.exact = true;
    } else if (name == "--list") {
      options.list = true;
    } else if (name == "--ignored" || name == "--include-ignored") {
      if (options.ignored != IgnoredTests::Skip) {
        return bad("the options --ignored and --include-ignored are mutually exclusive");
      }
      options.ignored = name == "--ignored" ? IgnoredTests::Only : IgnoredTests::Include;
    } else if (name == "--test-threads") {
      auto count = thread_count(*value);
      if (!count) return platform::unexpected(std::move(count).error());
      options.test_threads = *count;
    } else if (name == "--nocapture" || name == "--no-capture") {
      options.capture = false;
    } else if (name == "--show-output") {
      options.show_output = true;
    } else if (name == "--format") {
      auto format = output_format(*value);
      if (!format) return platform::unexpected(std::move(format).error());
      options.format = *format;
    } else if (name == "-q" || name == "--quiet") {
      options.format = OutputFormat::Terse;
    } else if (name == "--color") {
      auto color = color_choice(*value);
      if (!color) return platform::unexpected(std::move(color).error());
      options.color = *color;
    } else if (name == "--report-time") {
      options.report_time = true;
    } else if (name == "--ensure-time") {
      options.ensure_time = true;
    } else if (name == "--fail-fast") {
      options.fail_fast = true;
    } else if (name == "-h" || name == "--help") {
      options.help = true;
    }
  }
  return options;
}

std::string usage(std::string_view program) {
  std::string text = "Usage: ";
  text.append(program);
  text.append(R"( [OPTIONS] [FILTERS...]

Runs the tests whose names contain one of the FILTERS (all tests without one).

Options:
        --exact         Match filters and skip filters exactly, not as substrings
        --skip FILTER   Skip tests whose names match FILTER (may be repeated)
        --list          List the selected tests instead of running them
        --ignored       Run only the ignored tests
        --include-ignored
                        Run the ignored tests as well
        --test-threads N
                        Run at most N tests at once (N > 0; default: the number
                        of hardware threads)
        --nocapture, --no-capture
                        Let tests write straight to stderr instead of
                        capturing their output
        --show-output   Show the captured output of passing tests too
        --format pretty|terse|json|junit
                        How to report (default: pretty)
    -q, --quiet         Same as --format terse
        --color auto|always|never
                        Colour the status words (auto: when stdout is a
                        terminal, output is captured and NO_COLOR is unset or
                        empty)
        --report-time   Show how long each test took
        --ensure-time   Fail tests that run past their kind's critical time
                        limit and mark those past the warning limit
                        (unit 50ms/100ms, integration 3s/10s, doc 1s/2s)
        --fail-fast     Start no further test after the first failure
    -h, --help          Show this help

Options take their value as --opt VALUE or --opt=VALUE; "--" ends the options.

Exit status: 0 when no test failed; 101 when a test failed, the options could
not be parsed, or writing the report failed.
)");
  return text;
}

}  // namespace harness
