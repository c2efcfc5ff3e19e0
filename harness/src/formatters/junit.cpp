// A JUnit XML document, written once the suite has finished.

#include <cstdio>
#include <vector>

#include "formatter.hpp"
#include "formatters/report_text.hpp"
#include "formatters/xml_escape.hpp"

namespace harness {

namespace {

// Collects the finished tests and writes them as one XML document when the suite ends. During the
// run test_finished stores results and the start events do nothing; suite_finished then builds the
// opening tag from the summary and has testcase build an element for each stored result. The
// functions ahead of the class supply the pieces: times in seconds with three decimals, names
// split in two, and failure elements. Names, messages and output go through xml_escaped before
// they are placed between tags or quotes.
std::string seconds_text(std::chrono::nanoseconds duration) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds(duration));
  return text;
}

// Without a line break find returns npos, and substr then takes the whole text.
std::string first_line(std::string_view text) { return std::string(text.substr(0, text.find('\n'))); }

// The failure's own text, then the harness's note on a line of its own; the
// attribute holds the first line.
std::string failure_element(std::string_view message, std::string_view note) {
  std::string text(message);
  if (!note.empty()) {
    // The separator goes in only between two texts. With an empty message the note becomes the
    // first line, and so the attribute too.
    if (!text.empty()) text.push_back('\n');
    text.append(note);
  }
  // The first line is cut before escaping: xml_escaped turns a line break into a reference, so a
  // search afterwards would find none.
  return "      <failure type=\"failure\" message=\"" + xml_escaped(first_line(text)) + "\">" + xml_escaped(text) +
         "</failure>\n";
}

// A name split as JUnit readers expect: the module path as the class name,
// or the test's kind when the name has none.
std::pair<std::string, std::string> class_and_name(const TestRecord& record) {
  const std::string_view name = record.name;
  // The split is at the last "::", so "net::tcp::connects" gives the class "net::tcp" and the name
  // "connects".
  if (const auto at = name.rfind("::"); at != name.npos) {
    return {std::string(name.substr(0, at)), std::string(name.substr(at + 2))};
  }
  switch (record.kind) {
    case TestKind::Unit:
      return {"unit", std::string(name)};
    case TestKind::Integration:
      return {"integration", std::string(name)};
    case TestKind::DocExample:
      return {"doc", std::string(name)};
    case TestKind::Unspecified:
      break;
  }
  return {"unknown", std::string(name)};
}

class JunitFormatter final : public Formatter {
 public:
  JunitFormatter(Console& console, FormatSettings settings) : console_(console), settings_(std::move(settings)) {}

  void list(std::span<const SelectedTest> tests) override { write_listing(console_, tests); }

  void suite_started(std::size_t) override {}
  void test_started(const TestRecord&) override {}
  // The document is built only in suite_finished, so a copy is kept. testcase still reads the
  // record through its pointer then, so records must live until the suite has finished.
  void test_finished(const TestFinished& finished) override { results_.push_back(finished); }

  void suite_finished(const SuiteFinished& summary) override {
    const std::string suite_name = xml_escaped(settings_.suite_name);
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites>\n";
    // The tests attribute counts the results received, not the number announced at the start.
    // Errors stay at 0 because a time-out is written as a failure element as well.
    xml.append("  <testsuite name=\"" + suite_name + "\" tests=\"" + std::to_string(results_.size()) +
               "\" failures=\"" + std::to_string(summary.failed) + "\" errors=\"0\" skipped=\"" +
               std::to_string(summary.ignored) + "\" time=\"" + seconds_text(summary.exec_time) + "\">\n");
    for (const auto& finished : results_) xml.append(testcase(finished));
    xml.append("  </testsuite>\n</testsuites>\n");
    console_.write(xml);
  }

 private:
  std::string testcase(const TestFinished& finished) const {
    const auto [class_name, name] = class_and_name(*finished.record);
    std::string xml = "    <testcase classname=\"" + xml_escaped(class_name) + "\" name=\"" + xml_escaped(name) +
                      "\" time=\"" + seconds_text(finished.exec_time) + "\"";
    const auto shown = shown_output(finished, settings_.show_output);
    const bool has_output = shown && !shown->empty();
    // A passing test without output has no child elements, so its tag closes itself. Other results
    // always add a child below.
    if (std::holds_alternative<Passed>(finished.result) && !has_output) return xml + "/>\n";
    xml.append(">\n");

    xml.append(
        std::visit(Overloaded{
                       [](const Passed&) { return std::string(); },
                       [](const Failed& failed) { return failure_element(failed.message, failed.note); },
                       [](const Ignored& ignored) {
                         if (ignored.message.empty()) return std::string("      <skipped/>\n");
                         return "      <skipped message=\"" + xml_escaped(ignored.message) + "\"/>\n";
                       },
                       [](const TimedOut& timed_out) { return failure_element(timed_out.message, kTimeLimitNote); },
                   },
                   finished.result));
    if (has_output) xml.append("      <system-out>" + xml_escaped(*shown) + "</system-out>\n");
    xml.append("    </testcase>\n");
    return xml;
  }

  Console& console_;
  FormatSettings settings_;
  std::vector<TestFinished> results_;
};

}  // namespace

std::unique_ptr<Formatter> make_junit_formatter(Console& console, FormatSettings settings) {
  return std::make_unique<JunitFormatter>(console, std::move(settings));
}

}  // namespace harness
