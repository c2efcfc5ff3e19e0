// The short report: a character per test, then the summary.

#include "formatter.hpp"
#include "formatters/report_text.hpp"

namespace harness {

namespace {

// Characters on a line before the progress count breaks it.
constexpr std::size_t kLineWidth = 88;

// Writes one character per finished test, breaks the row with a progress count whenever it is
// full, and ends with the output sections and the summary. suite_started stores the total that the
// progress count shows, so it has to come before the first test_finished. The count in done_
// decides both where rows break and whether the last row still needs a newline.
class TerseFormatter final : public Formatter {
 public:
  TerseFormatter(Console& console, FormatSettings settings) : console_(console), settings_(std::move(settings)) {}

  void list(std::span<const SelectedTest> tests) override { write_listing(console_, tests); }

  void suite_started(std::size_t test_count) override {
    total_ = test_count;
    console_.write("\nrunning " + counted(test_count, "test") + "\n");
  }

  void test_started(const TestRecord&) override {}

  void test_finished(const TestFinished& finished) override {
    console_.write(std::visit(Overloaded{
                                  [&](const Passed&) { return coloured(".", Colour::Green, settings_.color); },
                                  [&](const Failed&) { return coloured("F", Colour::Red, settings_.color); },
                                  [&](const Ignored&) { return coloured("i", Colour::Yellow, settings_.color); },
                                  [&](const TimedOut&) { return coloured("F", Colour::Red, settings_.color); },
                              },
                              finished.result));
    // The count is raised first, so with 200 tests the 88th character is followed by " 88/200" and
    // the 89th starts a new row.
    if (++done_ % kLineWidth == 0) {
      console_.write(" " + std::to_string(done_) + "/" + std::to_string(total_) + "\n");
    }
    sections_.add(finished, settings_.show_output);
  }

  void suite_finished(const SuiteFinished& summary) override {
    // After 90 tests the second row is still open and is closed here. After 88 the progress count
    // has already ended the row, and after none there is no row to end.
    if (done_ % kLineWidth != 0) console_.write("\n");
    sections_.write(console_);
    console_.write(summary_text(summary, settings_.color));
  }

 private:
  Console& console_;
  FormatSettings settings_;
  OutputSections sections_;
  std::size_t total_ = 0;
  std::size_t done_ = 0;
};

}  // namespace

std::unique_ptr<Formatter> make_terse_formatter(Console& console, FormatSettings settings) {
  return std::make_unique<TerseFormatter>(console, std::move(settings));
}

}  // namespace harness
