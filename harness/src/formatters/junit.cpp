// A JUnit XML document, written once the suite has finished.

#include <cstdio>
#include <vector>

#include "formatter.hpp"
#include "report_text.hpp"
#include "platform/utf8.hpp"

namespace harness {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Decodes one code point of well-formed UTF-8 starting at `at`.
char32_t code_point_at(std::string_view text, std::size_t at, std::size_t& length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    length = 1;
    return lead;
  }
  length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  char32_t value = lead & (0x3F >> (length - 1));
  for (std::size_t i = 1; i < length; ++i) value = (value << 6) | (byte(i) & 0x3F);
  return value;
}

// XML 1.0 allows tab, LF, CR and everything from U+0020 but U+FFFE and U+FFFF.
bool allowed_in_xml(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c != 0xFFFE && c != 0xFFFF);
}

std::string seconds_text(std::chrono::nanoseconds duration) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds(duration));
  return text;
}

std::string first_line(std::string_view text) {
  return std::string(text.substr(0, text.find('\n')));
}

// A name split as JUnit readers expect: the module path as the class name,
// or the test's kind when the name has none.
std::pair<std::string, std::string> class_and_name(const TestRecord& record) {
  const std::string_view name = record.name;
  if (const auto at = name.rfind("::"); at != name.npos) {
    return {std::string(name.substr(0, at)), std::string(name.substr(at + 2))};
  }
  switch (record.kind) {
    case TestKind::Unit: return {"unit", std::string(name)};
    case TestKind::Integration: return {"integration", std::string(name)};
    case TestKind::DocExample: return {"doc", std::string(name)};
    case TestKind::Unspecified: break;
  }
  return {"unknown", std::string(name)};
}

class JunitFormatter final : public Formatter {
 public:
  JunitFormatter(Console& console, FormatSettings settings)
      : console_(console), settings_(std::move(settings)) {}

  void list(std::span<const SelectedTest> tests) override {
    write_listing(console_, tests);
  }

  void suite_started(std::size_t) override {}
  void test_started(const TestRecord&) override {}
  void test_finished(const TestFinished& result) override { results_.push_back(result); }

  void suite_finished(const SuiteFinished& summary) override {
    const std::string suite_name = xml_escaped(settings_.suite_name);
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites>\n";
    xml.append("  <testsuite name=\"" + suite_name + "\" tests=\"" +
               std::to_string(results_.size()) + "\" failures=\"" +
               std::to_string(summary.failed) + "\" errors=\"0\" skipped=\"" +
               std::to_string(summary.ignored) + "\" time=\"" + seconds_text(summary.exec_time) +
               "\">\n");
    for (const auto& result : results_) xml.append(testcase(result));
    xml.append("  </testsuite>\n</testsuites>\n");
    console_.write(xml);
  }

 private:
  std::string testcase(const TestFinished& result) const {
    const auto [class_name, name] = class_and_name(*result.record);
    std::string xml = "    <testcase classname=\"" + xml_escaped(class_name) + "\" name=\"" +
                      xml_escaped(name) + "\" time=\"" + seconds_text(result.exec_time) + "\"";
    const bool show_output = result.status == TestStatus::Failed ||
                             (result.status == TestStatus::Passed && settings_.show_output);
    const bool has_output = show_output && !result.output.empty();
    if (result.status == TestStatus::Passed && !has_output) return xml + "/>\n";
    xml.append(">\n");

    if (result.status == TestStatus::Failed) {
      std::string text = result.failure_message;
      if (!result.note.empty()) text.append(text.empty() ? result.note : "\n" + result.note);
      xml.append("      <failure type=\"failure\" message=\"" + xml_escaped(first_line(text)) + "\">" +
                 xml_escaped(text) + "</failure>\n");
    } else if (result.status == TestStatus::Ignored) {
      xml.append(result.note.empty() ? "      <skipped/>\n"
                                     : "      <skipped message=\"" + xml_escaped(result.note) + "\"/>\n");
    }
    if (has_output) xml.append("      <system-out>" + xml_escaped(result.output) + "</system-out>\n");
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

std::string xml_escaped(std::string_view raw) {
  const std::string text = platform::replace_invalid_utf8(raw);
  std::string escaped;
  escaped.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = 1;
    const char32_t c = code_point_at(text, at, length);
    switch (c) {
      case '&': escaped.append("&amp;"); break;
      case '<': escaped.append("&lt;"); break;
      case '>': escaped.append("&gt;"); break;  // also keeps "]]>" out
      case '"': escaped.append("&quot;"); break;
      case '\'': escaped.append("&apos;"); break;
      // As references, line breaks and tabs survive attribute normalisation.
      case '\t': escaped.append("&#9;"); break;
      case '\n': escaped.append("&#10;"); break;
      case '\r': escaped.append("&#13;"); break;
      default:
        if (allowed_in_xml(c)) {
          escaped.append(text, at, length);
        } else {
          escaped.append(kReplacement);
        }
    }
    at += length;
  }
  return escaped;
}

}  // namespace harness
