// Machine-readable events, one compact JSON object per line.

#include <nlohmann/json.hpp>

#include "formatter.hpp"

namespace harness {

namespace {

using Event = nlohmann::ordered_json;

// Turns each runner event into a JSON object and writes it at once, so no results are kept between
// calls. The public methods build their event as a brace list and hand it to emit, the one place
// that serializes and writes. The ordered_json type keeps keys in insertion order, so the order of
// the braces, and of the assignments after them, is the order on the line. Of the settings only
// show_output is read, when a test finishes.
class JsonFormatter final : public Formatter {
 public:
  JsonFormatter(Console& console, FormatSettings settings) : console_(console), settings_(std::move(settings)) {}

  void list(std::span<const SelectedTest> tests) override {
    emit({{"type", "suite"}, {"event", "discovery"}});
    std::size_t ignored = 0;
    for (const auto& test : tests) {
      const TestRecord& record = *test.record;
      if (test.ignored) ++ignored;
      emit({{"type", "test"},
            {"event", "discovered"},
            {"name", record.name},
            {"ignore", test.ignored},
            {"ignore_message", record.ignore_message.value_or("")},
            {"source_path", record.source_file},
            {"start_line", record.start_line},
            {"start_col", record.start_column},
            {"end_line", record.end_line},
            {"end_col", record.end_column}});
    }
    // Benchmarks are a constant 0, so "tests" and "total" carry the same number. Ignored tests
    // count in both: three tests with one ignored give 3, 3 and 1.
    emit({{"type", "suite"},
          {"event", "completed"},
          {"tests", tests.size()},
          {"benchmarks", 0},
          {"total", tests.size()},
          {"ignored", ignored}});
  }

  void suite_started(std::size_t test_count) override {
    emit({{"type", "suite"}, {"event", "started"}, {"test_count", test_count}});
  }

  void test_started(const TestRecord& record) override {
    emit({{"type", "test"}, {"event", "started"}, {"name", record.name}});
  }

  void test_finished(const TestFinished& finished) override {
    // The event's name, and its "message": the harness's note or the ignore message.
    struct Said {
      const char* event;
      std::string_view message;
    };
    // A timed-out test shares the event name "failed" with an ordinary failure; its message is
    // what tells them apart. The message is a view, so it is copied into the event while the
    // result is still there.
    const Said said = std::visit(Overloaded{
                                     [](const Passed&) {
                                       return Said{"ok", ""};
                                     },
                                     [](const Failed& failed) {
                                       return Said{"failed", failed.note};
                                     },
                                     [](const Ignored& ignored) {
                                       return Said{"ignored", ignored.message};
                                     },
                                     [](const TimedOut&) {
                                       return Said{"failed", kTimeLimitNote};
                                     },
                                 },
                                 finished.result);
    Event event = {{"type", "test"}, {"event", said.event}, {"name", finished.record->name}};
    // An ignored test gets no exec_time key at all, rather than a zero.
    if (!std::holds_alternative<Ignored>(finished.result)) event["exec_time"] = seconds(finished.exec_time);
    // No output to show and empty output are treated alike: the "stdout" key is left out.
    if (const auto output = shown_output(finished, settings_.show_output); output && !output->empty()) {
      event["stdout"] = *output;
    }
    if (!said.message.empty()) event["message"] = said.message;
    emit(event);
  }

  void suite_finished(const SuiteFinished& summary) override {
    emit({{"type", "suite"},
          {"event", summary.ok() ? "ok" : "failed"},
          {"passed", summary.passed},
          {"failed", summary.failed},
          {"ignored", summary.ignored},
          {"filtered_out", summary.filtered_out},
          {"exec_time", seconds(summary.exec_time)}});
  }

 private:
  // Captured output need not be UTF-8: replace what is not, rather than throw.
  void emit(const Event& event) {
    // An indent of -1 gives the compact form. Line breaks inside strings are escaped by dump, so
    // the newline added here is the only one and an event stays on one line.
    console_.write(event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
  }

  Console& console_;
  FormatSettings settings_;
};

}  // namespace

std::unique_ptr<Formatter> make_json_formatter(Console& console, FormatSettings settings) {
  return std::make_unique<JsonFormatter>(console, std::move(settings));
}

}  // namespace harness
