/*
 * Parses the command line into Options and builds the help text, both from the table kOptions.
 * parse_options walks the arguments once, looks up the row for each option, checks its value and
 * repeats, and then calls the row's apply function, which changes the options or returns an error.
 * The first error ends the parse, so a partly filled Options is not returned. usage prints the
 * same rows, so an option added to the table is both parsed and listed. Apply functions also
 * receive their row, from which they take the choices and the name for messages.
 */
#include "options.hpp"

#include <array>
#include <cassert>
#include <charconv>
#include <map>

namespace harness {

namespace {

// Returns the error wrapper rather than an Expected, so functions with different result types can
// all return it directly.
platform::Unexpected bad(std::string message) {
  return platform::unexpected(platform::Error::custom(platform::ErrorKind::InvalidInput, std::move(message)));
}

// Declared ahead because Apply names the struct, and the struct in turn holds an Apply.
struct OptionSpec;
// What giving the option does to the options; `value` is empty for a flag.
using Apply = platform::Expected<void> (*)(Options& options, const OptionSpec& spec, std::string_view value);

// One option as the command line and the usage know it.
struct OptionSpec {
  std::string_view short_name = {};  // "-q", or empty
  std::string_view name;             // the long spelling, which messages about its value name
  std::string_view alias = {};       // a second long spelling, or empty
  std::string_view value = {};       // its placeholder in the usage ("a|b" lists the choices); empty for a flag
  std::string_view help;             // its lines after the first are indented to the help column
  // Called after the parser has checked that a value is present or absent as the row demands. The
  // text may still be empty, as in "--skip=".
  Apply apply;
  // Giving this option counts as giving that one, for the repeat check.
  std::string_view counts_as = {};
  // Leaves the option out of the repeat check, so its apply function must cope with several calls,
  // as skip does by appending.
  bool repeatable = false;
};

// The field is a template argument, so each instance is a plain function that fits Apply and needs
// no state of its own.
template <bool Options::*field>
platform::Expected<void> set(Options& options, const OptionSpec&, std::string_view) {
  options.*field = true;
  return {};
}

template <bool Options::*field>
platform::Expected<void> clear(Options& options, const OptionSpec&, std::string_view) {
  options.*field = false;
  return {};
}

template <IgnoredTests mode>
platform::Expected<void> ignored(Options& options, const OptionSpec&, std::string_view) {
  // Skip stands for neither option given. The same option twice is refused by the repeat check
  // before this runs, so another mode found here comes from the other option.
  if (options.ignored != IgnoredTests::Skip) {
    return bad("the options --ignored and --include-ignored are mutually exclusive");
  }
  options.ignored = mode;
  return {};
}

platform::Expected<void> skip(Options& options, const OptionSpec&, std::string_view filter) {
  options.skip.emplace_back(filter);
  return {};
}

platform::Expected<void> test_threads(Options& options, const OptionSpec& spec, std::string_view text) {
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is not a digit, so "4x" yields 4 but leaves the
  // end short. Empty text, "-1" and a number too large for the type set the error, and "0" parses
  // but fails the last test.
  if (error != std::errc() || end != text.data() + text.size() || value == 0) {
    return bad("argument for " + std::string(spec.name) + " must be a number > 0 (got '" + std::string(text) + "')");
  }
  options.test_threads = value;
  return {};
}

// The value among the choices that the placeholder lists, in their order.
template <class T, std::size_t N>
platform::Expected<T> chosen(const OptionSpec& spec, std::string_view text, const std::array<T, N>& values) {
  std::array<std::string_view, N> choices;
  std::string_view rest = spec.value;
  // Cuts one choice off the front in each round: "auto|always|never" gives "auto" and leaves
  // "always|never". Without a further bar the rest is taken whole and becomes empty.
  for (auto& choice : choices) {
    const auto bar = rest.find('|');
    choice = rest.substr(0, bar);
    rest = bar == rest.npos ? std::string_view() : rest.substr(bar + 1);
  }
  // Text left over would mean that the row lists more choices than the caller has values for.
  assert(rest.empty() && "one value per choice");
  std::string listed;
  for (std::size_t i = 0; i < N; ++i) {
    // The list for the message grows during the search and is used only if nothing matches. For
    // --color it reads "auto, always or never".
    if (choices[i] == text) return values[i];
    listed.append(i == 0 ? "" : i + 1 == N ? " or " : ", ");
    listed.append(choices[i]);
  }
  return bad("argument for " + std::string(spec.name) + " must be " + listed + " (got '" + std::string(text) + "')");
}

platform::Expected<void> format(Options& options, const OptionSpec& spec, std::string_view text) {
  auto format = chosen(spec, text,
                       std::array{OutputFormat::Pretty, OutputFormat::Terse, OutputFormat::Json, OutputFormat::Junit});
  if (!format) return platform::unexpected(std::move(format).error());
  options.format = *format;
  return {};
}

// Writes the same field as --format. Its row therefore counts as that option; otherwise the later
// of the two would silently win.
platform::Expected<void> quiet(Options& options, const OptionSpec&, std::string_view) {
  options.format = OutputFormat::Terse;
  return {};
}

platform::Expected<void> color(Options& options, const OptionSpec& spec, std::string_view text) {
  auto color = chosen(spec, text, std::array{ColorChoice::Auto, ColorChoice::Always, ColorChoice::Never});
  if (!color) return platform::unexpected(std::move(color).error());
  options.color = *color;
  return {};
}

// Every option, in the order the usage shows them.
constexpr OptionSpec kOptions[] = {
    {.name = "--exact",
     .help = "Match filters and skip filters exactly, not as substrings",
     .apply = set<&Options::exact>},
    {.name = "--skip",
     .value = "FILTER",
     .help = "Skip tests whose names match FILTER (may be repeated)",
     .apply = skip,
     .repeatable = true},
    {.name = "--list", .help = "List the selected tests instead of running them", .apply = set<&Options::list>},
    {.name = "--ignored", .help = "Run only the ignored tests", .apply = ignored<IgnoredTests::Only>},
    {.name = "--include-ignored", .help = "Run the ignored tests as well", .apply = ignored<IgnoredTests::Include>},
    {.name = "--test-threads",
     .value = "N",
     .help = "Run at most N tests at once (N > 0; default: the number\nof hardware threads)",
     .apply = test_threads},
    {.name = "--nocapture",
     .alias = "--no-capture",
     .help = "Let tests write straight to stderr instead of\ncapturing their output",
     .apply = clear<&Options::capture>},
    {.name = "--show-output",
     .help = "Show the captured output of passing tests too",
     .apply = set<&Options::show_output>},
    {.name = "--format",
     .value = "pretty|terse|json|junit",
     .help = "How to report (default: pretty)",
     .apply = format},
    {.short_name = "-q", .name = "--quiet", .help = "Same as --format terse", .apply = quiet, .counts_as = "--format"},
    {.name = "--color",
     .value = "auto|always|never",
     .help = "Colour the status words (auto: when stdout is a\nterminal, output is captured and NO_COLOR is unset or\n"
             "empty)",
     .apply = color},
    {.name = "--report-time", .help = "Show how long each test took", .apply = set<&Options::report_time>},
    {.name = "--ensure-time",
     .help = "Fail tests that run past their kind's critical time\nlimit and mark those past the warning limit\n"
             "(unit 50ms/100ms, integration 3s/10s, doc 1s/2s)",
     .apply = set<&Options::ensure_time>},
    {.name = "--fail-fast", .help = "Start no further test after the first failure", .apply = set<&Options::fail_fast>},
    {.short_name = "-h", .name = "--help", .help = "Show this help", .apply = set<&Options::help>},
};

const OptionSpec* find_option(std::string_view spelling) {
  for (const auto& spec : kOptions) {
    // The emptiness tests keep an empty spelling from matching a row that has no short name or
    // alias.
    if (spelling == spec.name || (!spec.short_name.empty() && spelling == spec.short_name) ||
        (!spec.alias.empty() && spelling == spec.alias)) {
      return &spec;
    }
  }
  return nullptr;
}

// Where the help texts start in the usage; a longer head puts its help on the next line.
constexpr std::size_t kHelpColumn = 24;

}  // namespace

platform::Expected<Options> parse_options(std::span<const std::string_view> arguments) {
  Options options;
  // Each option given so far, under the one it counts as, with the spelling given.
  std::map<std::string_view, std::string_view> seen;
  bool options_ended = false;

  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // A lone "-" and an empty argument are too short to be options and become filters.
    if (options_ended || argument.size() < 2 || argument[0] != '-') {
      options.filters.emplace_back(argument);
      continue;
    }
    // Only the first "--" gets here. A later one is caught by the test above and becomes a filter.
    if (argument == "--") {
      options_ended = true;
      continue;
    }

    std::string_view name = argument;
    std::optional<std::string_view> value;
    // Splits at the first equals sign, so "--skip=a=b" has the value "a=b". Short options are not
    // split: "-q=x" is looked up whole and is unknown.
    if (const auto equals = argument.find('='); argument.starts_with("--") && equals != argument.npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
    }

    const OptionSpec* spec = find_option(name);
    if (spec == nullptr) return bad("unknown option " + std::string(name));
    if (!spec->value.empty()) {
      // The optional tells an empty value from a missing one: "--skip=" has a value, while a bare
      // "--skip" takes the next argument.
      if (!value) {
        if (i + 1 == arguments.size()) return bad("option " + std::string(name) + " needs a value");
        // The next argument is taken even if it starts with a dash, so "--skip --exact" skips
        // tests matching "--exact". Advancing i keeps the loop from reading it again.
        value = arguments[++i];
      }
    } else if (value) {
      return bad("option " + std::string(name) + " takes no value");
    }

    if (!spec->repeatable) {
      // emplace keeps the earlier entry if the key is taken. After "-q" the key "--format" holds
      // "-q", so a later --format is reported as repeating "-q", while a second "-q" is reported
      // as given more than once.
      const auto [earlier, first] = seen.emplace(spec->counts_as.empty() ? spec->name : spec->counts_as, name);
      if (!first && earlier->second == name) return bad("option " + std::string(name) + " given more than once");
      if (!first) return bad("option " + std::string(name) + " repeats " + std::string(earlier->second));
    }

    if (auto applied = spec->apply(options, *spec, value.value_or("")); !applied) {
      return platform::unexpected(std::move(applied).error());
    }
  }
  return options;
}

std::string usage(std::string_view program) {
  std::string text = "Usage: ";
  text.append(program);
  text.append(
      " [OPTIONS] [FILTERS...]\n\n"
      "Runs the tests whose names contain one of the FILTERS (all tests without one).\n\n"
      "Options:\n");
  const std::string help_indent(kHelpColumn, ' ');
  for (const auto& spec : kOptions) {
    // Both forms are eight characters wide, so the long names line up whether or not there is a
    // short one.
    std::string head = spec.short_name.empty() ? "        " : "    " + std::string(spec.short_name) + ", ";
    head.append(spec.name);
    if (!spec.alias.empty()) head.append(", " + std::string(spec.alias));
    if (!spec.value.empty()) head.append(" " + std::string(spec.value));
    // The strict comparison leaves at least one space before the help. "--exact" makes a head of
    // 15 and is padded by 9, while "--test-threads N" makes exactly 24 and sends its help to the
    // next line.
    if (head.size() < kHelpColumn) {
      head.append(kHelpColumn - head.size(), ' ');
    } else {
      head.append("\n" + help_indent);
    }
    text.append(head);
    for (const char c : spec.help) {
      text.push_back(c);
      // Help texts hold bare line breaks; the indent added here puts their further lines under the
      // first.
      if (c == '\n') text.append(help_indent);
    }
    text.push_back('\n');
  }
  text.append(
      "\n"
      "Options take their value as --opt VALUE or --opt=VALUE; \"--\" ends the options.\n\n"
      "Exit status: 0 when no test failed; 101 when a test failed, the options could\n"
      "not be parsed, or writing the report failed.\n");
  return text;
}

}  // namespace harness
