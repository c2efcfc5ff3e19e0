#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "console.hpp"
#include "formatter.hpp"
#include "formatters/xml_escape.hpp"
#include "test_record.hpp"
#include "support/xml_check.hpp"

namespace harness {
namespace {

TEST(XmlEscaped, MakesAnyTextSafeForXml) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain words", "plain words"},
      {"<a & b>", "&lt;a &amp; b&gt;"},
      {"\"double\" 'single'", "&quot;double&quot; &apos;single&apos;"},
      {"end ]]> here", "end ]]&gt; here"},
      {"tab\tline\ncr\r", "tab&#9;line&#10;cr&#13;"},
      {std::string("nul\0x", 5), "nul\xEF\xBF\xBDx"},
      {"bell\x07 esc\x1b[31m", "bell\xEF\xBF\xBD esc\xEF\xBF\xBD[31m"},
      {"bad \xff byte", "bad \xEF\xBF\xBD byte"},
      {"non-character \xEF\xBF\xBF", "non-character \xEF\xBF\xBD"},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {"", ""},
  };
  for (const auto& [raw, escaped] : cases) EXPECT_EQ(xml_escaped(raw), escaped) << raw;
}

TEST(XmlCheck, CatchesWhatParsersReject) {
  EXPECT_FALSE(selftest::xml_problem("<a x=\"1\"><b/>t &amp; &#10;</a>"));
  for (const char* bad : {"<a>", "<a></b>", "<a>x & y</a>", "<a>]]></a>", "<a x=1/>", "<a/><b/>", "<a>\x01</a>",
                          "<a x=\"<\"/>", "<a>&nbsp;</a>"}) {
    EXPECT_TRUE(selftest::xml_problem(bad)) << bad;
  }
}

using selftest::test_record;

// The name puts the characters that need escaping into an attribute, and its "suite::" part is
// expected to end up as the class name.
constexpr TestRecord kNasty = [] {
  TestRecord record = test_record("suite::<odd> & \"named\" 'test' ]]>");
  record.kind = TestKind::Unit;
  return record;
}();
// The name has no "::" to take a class name from; the report is expected to use "integration"
// instead.
constexpr TestRecord kPasses = [] {
  TestRecord record = test_record("passes");
  record.kind = TestKind::Integration;
  return record;
}();
constexpr TestRecord kSkipped = [] {
  TestRecord record = test_record("skipped");
  record.ignored = true;
  record.ignore_message = "not <today>";
  return record;
}();

TEST(JunitReport, WritesAWellFormedDocumentAtTheEnd) {
  Console console;
  FormatSettings settings;
  settings.suite_name = "probe";
  const auto formatter = make_junit_formatter(console, settings);
  formatter->suite_started(3);

  TestFinished failed;
  failed.record = &kNasty;
  failed.result = Failed{"first <line>\nsecond ]]> line", ""};
  failed.exec_time = std::chrono::milliseconds(1500);
  failed.output = "\nthread 'x' (1) failed at a.cpp:1:2:\n\x1b[31mred\x1b[0m \x01 ]]> \xff\n";
  formatter->test_finished(failed);

  TestFinished passed;
  passed.record = &kPasses;
  passed.output = "hidden without --show-output";
  formatter->test_finished(passed);

  TestFinished ignored;
  ignored.record = &kSkipped;
  ignored.result = Ignored{"not <today>"};
  formatter->test_finished(ignored);
  EXPECT_EQ(console.collected(), "") << "nothing before the suite ends";

  SuiteFinished summary;
  summary.passed = 1;
  summary.failed = 1;
  summary.ignored = 1;
  summary.exec_time = std::chrono::milliseconds(1600);
  formatter->suite_finished(summary);

  const std::string& xml = console.collected();
  EXPECT_EQ(selftest::xml_problem(xml), std::nullopt) << xml;
  EXPECT_NE(xml.find("<testsuite name=\"probe\" tests=\"3\" failures=\"1\" errors=\"0\" skipped=\"1\" time=\"1.600\">"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<testcase classname=\"suite\" name=\"&lt;odd&gt; &amp; &quot;named&quot; &apos;test&apos; "
                     "]]&gt;\" time=\"1.500\">"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<failure type=\"failure\" message=\"first &lt;line&gt;\">first &lt;line&gt;&#10;second ]]&gt; "
                     "line</failure>"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<system-out>&#10;thread &apos;x&apos; (1) failed at a.cpp:1:2:&#10;"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<testcase classname=\"integration\" name=\"passes\" time=\"0.000\"/>"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("hidden without"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<skipped message=\"not &lt;today&gt;\"/>"), std::string::npos) << xml;
}

TEST(JunitReport, FailureTextIsTheTestsOwnThenTheHarnesssNote) {
  struct Case {
    TestResult result;
    std::string element;
  };
  const std::vector<Case> cases = {
      {Failed{"boom", ""}, "<failure type=\"failure\" message=\"boom\">boom</failure>"},
      {Failed{"", "test did not fail as expected"},
       "<failure type=\"failure\" message=\"test did not fail as expected\">test did not fail as expected</failure>"},
      {Failed{"a haystack", "no needle"},
       "<failure type=\"failure\" message=\"a haystack\">a haystack&#10;no needle</failure>"},
      {TimedOut{""}, "<failure type=\"failure\" message=\"time limit exceeded\">time limit exceeded</failure>"},
      {TimedOut{"expected"},
       "<failure type=\"failure\" message=\"expected\">expected&#10;time limit exceeded</failure>"},
  };
  for (const auto& c : cases) {
    Console console;
    const auto formatter = make_junit_formatter(console, {});
    TestFinished finished;
    finished.record = &kPasses;
    finished.result = c.result;
    formatter->test_finished(finished);
    SuiteFinished summary;
    summary.failed = 1;
    formatter->suite_finished(summary);
    EXPECT_NE(console.collected().find(c.element), std::string::npos) << console.collected();
  }
}

TEST(JunitReport, ListingIsNamesOnly) {
  Console console;
  const std::array<SelectedTest, 2> tests{SelectedTest{&kPasses, false}, SelectedTest{&kSkipped, true}};
  make_junit_formatter(console, {})->list(tests);
  // The ignored flag of the second test leaves no trace in the listing.
  EXPECT_EQ(console.collected(), "passes: test\nskipped: test\n");
}

}  // namespace
}  // namespace harness
