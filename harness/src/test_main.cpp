/*
 * Turns the command line into one run of the harness: the arguments become options, the options
 * choose tests and a formatter, and the runner reports through that formatter to the console. Help
 * and listing leave early, before a test is started. Write errors are kept by the console and
 * looked at after each stage of output, not at each write. A normal return means success, while
 * usage errors, write errors and failed tests end the process with status 101.
 */
#include "harness/harness.hpp"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "console.hpp"
#include "filter.hpp"
#include "formatter.hpp"
#include "harness/capture.hpp"
#include "harness/start.hpp"
#include "options.hpp"
#include "runner.hpp"

namespace harness {

namespace {

// The harness's failure cases end the process itself, the report flushed.
[[noreturn]] void end_with_failure() {
  std::fflush(stdout);
  // std::exit doesn't unwind the stack, so the locals of test_main are not destroyed and control
  // never returns to the caller.
  std::exit(101);
}

// Adds the "error: " prefix and the newline itself, so callers pass the bare message.
[[noreturn]] void end_with_error(std::string_view message) {
  write_output("error: " + std::string(message) + "\n");
  end_with_failure();
}

void check_written(const Console& console) {
  if (console.error()) {
    end_with_error("failed to write to standard output: " + console.error()->description());
  }
}

// The program's name: the last part of its path, on Windows without ".exe".
std::string_view base_name(std::string_view path) {
#if defined(_WIN32)
  const auto slash = path.find_last_of("/\\");
#else
  const auto slash = path.rfind('/');
#endif
  // Without a separator the whole path is the name; "build/bin/suite" has its last slash at 9, so
  // 10 characters go and "suite" is left.
  if (slash != path.npos) path.remove_prefix(slash + 1);
#if defined(_WIN32)
  constexpr std::string_view kSuffix = ".exe";
  // Strictly longer, so that a file named just ".exe" keeps its name instead of becoming empty.
  if (path.size() > kSuffix.size()) {
    std::string tail(path.substr(path.size() - kSuffix.size()));
    // Lowercases a copy for the comparison, so "Suite.EXE" gives "Suite" with its own case kept.
    // The cast to unsigned char matters because tolower is undefined for negative values.
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (tail == kSuffix) path.remove_suffix(kSuffix.size());
  }
#endif
  return path;
}

bool use_color(const Options& options, const Console& console) {
  switch (options.color) {
    case ColorChoice::Always:
      return true;
    case ColorChoice::Never:
      return false;
    case ColorChoice::Auto:
      break;
  }
  const char* no_color = std::getenv("NO_COLOR");
  // An empty NO_COLOR counts as unset. Running without capture also turns automatic colour off.
  return console.shows_colour() && options.capture && (no_color == nullptr || *no_color == '\0');
}

std::size_t default_threads() {
  const unsigned count = std::thread::hardware_concurrency();
  // hardware_concurrency may return 0 when the count is unknown. The runner's loop would then
  // start no test and end at once.
  return count == 0 ? 1 : count;
}

}  // namespace

void test_main(std::span<const TestRecord* const> tests) {
  const auto command_line = program_arguments();
  // The views point into the strings behind program_arguments, which outlive this call. The list
  // can be empty when the process was started without even a program path.
  const std::string_view program = command_line.empty() ? std::string_view("test") : std::string_view(command_line[0]);
  std::vector<std::string_view> arguments;
  for (std::size_t i = 1; i < command_line.size(); ++i) arguments.emplace_back(command_line[i]);

  auto parsed = parse_options(arguments);
  if (!parsed) end_with_error(parsed.error().message());
  const Options& options = *parsed;

  auto opened = Console::standard_output();
  if (!opened) end_with_error("cannot open standard output: " + opened.error().description());
  Console& console = *opened;

  if (options.help) {
    console.write(usage(program));
    check_written(console);
    return;
  }

  const Selection selection = select_tests(tests, options);
  const std::size_t threads = options.test_threads.value_or(default_threads());
  const auto formatter = make_formatter(options.format, console,
                                        FormatSettings{
                                            .color = use_color(options, console),
                                            .report_time = options.report_time || options.ensure_time,
                                            .show_output = options.show_output,
                                            .one_at_a_time = threads == 1,
                                            .suite_name = std::string(base_name(program)),
                                        });

  if (options.list) {
    formatter->list(selection.tests);
    check_written(console);
    return;
  }

  const SuiteFinished summary = run_tests(selection,
                                          RunSettings{
                                              .threads = threads,
                                              .capture = options.capture,
                                              .fail_fast = options.fail_fast,
                                              .time_verdicts = options.report_time || options.ensure_time,
                                              .ensure_time = options.ensure_time,
                                          },
                                          *formatter, console);
  // Comes before the summary is judged: a write error stops the runner from starting further
  // tests, so the counts may cover only part of the selection.
  check_written(console);
  if (!summary.ok()) end_with_failure();
}

}  // namespace harness
