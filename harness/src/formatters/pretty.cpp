// The human report, one line per test.

#include "formatter.hpp"
#include "formatters/report_text.hpp"

namespace harness {

namespace {

class PrettyFormatter final : public Formatter {
 public:
  PrettyFormatter(Console& console, FormatSettings settings)
      : console_(console), settings_(std::move(settings)) {}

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

  void test_finished(const TestFinished& result) override {
    std::string line = settings_.one_at_a_time ? "" : name_part(*result.record);
    line.append(status_part(result));
    line.push_back('\n');
    console_.write(line);
    sections_.add(result, settings_.show_output);
  }

  void suite_finished(const SuiteFinished& summary) override {
    sections_.write(console_);
    console_.write(summary_text(summary, settings_.color));
  }

 private:
  static std::string name_part(const TestRecord& record) {
    return "test " + display_name(record) + " ... ";
  }

  std::string status_part(const TestFinished& result) const {
    std::string text;
    switch (result.status) {
      case TestStatus::Passed:
        text = coloured("ok", Colour::Green, settings_.color);
        break;
      case TestStatus::Failed:
        text = coloured("FAILED", Colour::Red, settings_.color);
        break;
      case TestStatus::Ignored:
        text = coloured("ignored", Colour::Yellow, settings_.color);
        if (!result.note.empty()) text.append(", " + result.note);
        return text;
    }
    if (settings_.report_time) {
      const std::string time = "<" + time_text(result.exec_time) + ">";
      text.push_back(' ');
      switch (result.time_verdict) {
        case TimeVerdict::Fine: text.append(time); break;
        case TimeVerdict::Warn: text.append(coloured(time, Colour::Yellow, settings_.color)); break;
        case TimeVerdict::Critical: text.append(coloured(time, Colour::Red, settings_.color)); break;
      }
    }
    return text;
  }

  Console& console_;
  FormatSettings settings_;
  OutputSections sections_;
};

}  // namespace

std::unique_ptr<Formatter> make_pretty_formatter(Console& console, FormatSettings settings) {
  return std::make_unique<PrettyFormatter>(console, std::move(settings));
}

std::unique_ptr<Formatter> make_formatter(OutputFormat format, Console& console,
                                          FormatSettings settings) {
  switch (format) {
    case OutputFormat::Terse: return make_terse_formatter(console, std::move(settings));
    case OutputFormat::Json: return make_json_formatter(console, std::move(settings));
    case OutputFormat::Junit: return make_junit_formatter(console, std::move(settings));
    case OutputFormat::Pretty: break;
  }
  return make_pretty_formatter(console, std::move(settings));
}

}  // namespace harness
