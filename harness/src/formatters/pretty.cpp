// The human report, one line per test.

#include "formatter.hpp"
#include "formatters/report_text.hpp"

namespace harness {

namespace {

// Writes a line for each test as it finishes and holds captured output back for the end. With
// one_at_a_time set, the line is made in two writes, the name from test_started and the status
// from test_finished. Otherwise test_finished writes the whole line in one call, so the name and
// status of tests that overlap are not torn apart. The shown output gathers in sections_, which
// suite_finished writes ahead of the summary.
class PrettyFormatter final : public Formatter {
 public:
  PrettyFormatter(Console& console, FormatSettings settings) : console_(console), settings_(std::move(settings)) {}

  void list(std::span<const SelectedTest> tests) override {
    write_listing(console_, tests);
    console_.write("\n" + counted(tests.size(), "test") + ", 0 benchmarks\n");
  }

  void suite_started(std::size_t test_count) override {
    console_.write("\nrunning " + counted(test_count, "test") + "\n");
  }

  // With one thread the name goes out before the test runs, so a test that
  // hangs shows which it is.
  void test_started(const TestRecord& record) override {
    if (settings_.one_at_a_time) console_.write(name_part(record));
  }

  void test_finished(const TestFinished& finished) override {
    // With one thread the name is already on the console, so only the status is left: "test parse
    // ... " is completed by "ok".
    std::string line = settings_.one_at_a_time ? "" : name_part(*finished.record);
    line.append(status_part(finished));
    line.push_back('\n');
    console_.write(line);
    sections_.add(finished, settings_.show_output);
  }

  void suite_finished(const SuiteFinished& summary) override {
    sections_.write(console_);
    console_.write(summary_text(summary, settings_.color));
  }

 private:
  static std::string name_part(const TestRecord& record) { return "test " + display_name(record) + " ... "; }

  std::string status_part(const TestFinished& finished) const {
    // Joins a status word with its time. The ignored case below does not use it, so an ignored
    // test shows no time even when times are reported.
    const auto ran = [&](std::string_view word, Colour colour) {
      return coloured(word, colour, settings_.color) + time_part(finished);
    };
    return std::visit(Overloaded{
                          [&](const Passed&) { return ran("ok", Colour::Green); },
                          [&](const Failed&) { return ran("FAILED", Colour::Red); },
                          [&](const Ignored& ignored) {
                            std::string text = coloured("ignored", Colour::Yellow, settings_.color);
                            // Gives "ignored, needs network" for the message "needs network"; only
                            // the word itself is coloured.
                            if (!ignored.message.empty()) text.append(", " + ignored.message);
                            return text;
                          },
                          [&](const TimedOut&) { return ran("FAILED", Colour::Red); },
                      },
                      finished.result);
  }

  // " <0.612s>" with --report-time, coloured by the time verdict; else empty.
  std::string time_part(const TestFinished& finished) const {
    if (!settings_.report_time) return "";
    const std::string time = "<" + time_text(finished.exec_time) + ">";
    // A Fine verdict leaves the switch and gets the plain time below. The leading space stays
    // outside the colour codes.
    switch (finished.time_verdict) {
      case TimeVerdict::Fine:
        break;
      case TimeVerdict::Warn:
        return " " + coloured(time, Colour::Yellow, settings_.color);
      case TimeVerdict::Critical:
        return " " + coloured(time, Colour::Red, settings_.color);
    }
    return " " + time;
  }

  Console& console_;
  FormatSettings settings_;
  OutputSections sections_;
};

}  // namespace

std::unique_ptr<Formatter> make_pretty_formatter(Console& console, FormatSettings settings) {
  return std::make_unique<PrettyFormatter>(console, std::move(settings));
}

}  // namespace harness
