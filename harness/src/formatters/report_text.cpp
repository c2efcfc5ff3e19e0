/*
 * Builds status words, counts, times and the summary as strings, and writes the test listing and
 * the closing output sections. OutputSections works in two steps: add files each test under
 * successes or failures as it finishes, and write prints both lists once the suite is over.
 * Failures are printed last, which puts them nearest to the summary that the reports write next.
 */
#include "formatters/report_text.hpp"

#include <algorithm>
#include <cstdio>

#include "platform/utf8.hpp"

namespace harness {

std::string coloured(std::string_view text, Colour colour, bool enabled) {
  if (!enabled) return std::string(text);
  // Yellow is what remains after the two comparisons, so a further Colour would come out yellow
  // until it gets a test here.
  const char* code = colour == Colour::Green ? "\x1b[32m" : colour == Colour::Red ? "\x1b[31m" : "\x1b[33m";
  return code + std::string(text) + "\x1b[0m";
}

std::string counted(std::size_t count, std::string_view noun) {
  std::string text = std::to_string(count) + " " + std::string(noun);
  // Zero takes the plural too: "0 tests".
  if (count != 1) text.push_back('s');
  return text;
}

std::string time_text(std::chrono::nanoseconds duration) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3fs", seconds(duration));
  return text;
}

void write_listing(Console& console, std::span<const SelectedTest> tests) {
  for (const auto& test : tests) console.write(std::string(test.record->name) + ": test\n");
}

std::string display_name(const TestRecord& record) {
  std::string name(record.name);
  if (const auto mode = mode_word(record); !mode.empty()) {
    name.append(" - ");
    name.append(mode);
  }
  return name;
}

void OutputSections::add(const TestFinished& finished, bool show_output) {
  // No value means the test is left out entirely, name included. An empty text still makes an
  // entry, so the name is listed without an output block.
  const auto shown = shown_output(finished, show_output);
  if (!shown) return;
  Entry entry{std::string(finished.record->name), platform::replace_invalid_utf8(*shown)};
  const auto add_failure = [&](std::string_view note) {
    // A note makes the output non-empty, so a failure that captured nothing still gets a block.
    if (!note.empty()) entry.output.append("note: " + std::string(note));
    // The visit runs a single alternative, so the entry is moved at most once.
    failures_.push_back(std::move(entry));
  };
  std::visit(Overloaded{
                 [&](const Passed&) { successes_.push_back(std::move(entry)); },
                 [&](const Failed& failed) { add_failure(failed.note); },
                 [](const Ignored&) {},  // never shown
                 [&](const TimedOut&) { add_failure(kTimeLimitNote); },
             },
             finished.result);
}

void OutputSections::write(Console& console) const {
  if (!successes_.empty()) write_section(console, "successes", successes_);
  if (!failures_.empty()) write_section(console, "failures", failures_);
}

void OutputSections::write_section(Console& console, std::string_view title, const std::vector<Entry>& entries) {
  console.write("\n" + std::string(title) + ":\n");
  std::string outputs;
  for (const auto& entry : entries) {
    if (entry.output.empty()) continue;
    outputs.append("---- " + entry.name + " stdout ----\n");
    outputs.append(entry.output);
    outputs.push_back('\n');
  }
  if (!outputs.empty()) console.write("\n" + outputs);

  std::vector<std::string> names;
  for (const auto& entry : entries) names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  // The title comes a second time, now above the names. These are sorted, so their order does not
  // depend on which test finished first, while the output blocks keep the order of finishing.
  console.write("\n" + std::string(title) + ":\n");
  for (const auto& name : names) console.write("    " + name + "\n");
}

std::string summary_text(const SuiteFinished& summary, bool color) {
  char finished[48];
  std::snprintf(finished, sizeof finished, "finished in %.2fs", seconds(summary.exec_time));
  std::string text = "\ntest result: ";
  text.append(summary.ok() ? coloured("ok", Colour::Green, color) : coloured("FAILED", Colour::Red, color));
  text.append(". " + std::to_string(summary.passed) + " passed; " + std::to_string(summary.failed) + " failed; " +
              std::to_string(summary.ignored) + " ignored; " + std::to_string(summary.filtered_out) +
              " filtered out; " + finished + "\n\n");
  return text;
}

}  // namespace harness
