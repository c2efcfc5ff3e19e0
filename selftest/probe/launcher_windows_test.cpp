// The launcher on Windows: names compared without regard to letter case, the
// backslash as the separator, and text that reaches the child as UTF-16.

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "tandem_probe/child_result.hpp"
#include "tandem_probe/launcher.hpp"
#include "probe/parley_path_override.hpp"
#include "support/raised.hpp"
#include "support/scoped_env.hpp"
#include "support/windows.hpp"

namespace {

using namespace std::string_literals;

std::string lower(std::string text) {
  // tolower accepts only EOF and values that fit an unsigned char, and a byte of a UTF-8 sequence
  // can be negative as a plain char, hence the cast.
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The entries of the child's environment whose name is `name` in any case.
std::vector<std::string> entries_named(const std::string& listing, const std::string& name) {
  std::vector<std::string> found;
  std::size_t at = 0;
  while (at < listing.size()) {
    const std::size_t end = listing.find('\n', at);
    // On a last line without a line feed end is npos; npos - at is still at least the length of
    // what remains, so substr takes the rest.
    const std::string entry = listing.substr(at, end - at);
    // npos + 1 would wrap round to 0 and read the listing from the start again, without end.
    at = end == std::string::npos ? listing.size() : end + 1;
    // The search for = begins at index 1, because Windows keeps entries such as =C:=C:\work, whose
    // name itself starts with that sign. Here the name is then =C: and not empty.
    if (lower(entry.substr(0, entry.find('=', 1))) == lower(name)) found.push_back(entry);
  }
  return found;
}

// Takes the child by value, so its handle is released once the output has been collected.
std::string run_to_end(platform::Child child) {
  auto result = probe::collect_result(child);
  EXPECT_TRUE(result);
  return result ? result->stdout_bytes : "";
}

TEST(Launcher, EachOfTheThreeReplacesAnInheritedNameInAnyLetterCase) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> inherited;
    std::string home;
    probe::EnvironmentPairs extra;
    std::vector<std::string> expected;  // HOME, USERPROFILE, KIV_HOME: the one entry of each
  };
  // Names are looked up in any letter case, but the entry found is compared exactly. An inherited
  // home left beside HOME would give two entries and fail. The last writer's spelling is expected:
  // HOME replaces home, while an extra kiv_home stays in small letters.
  const Case cases[] = {
      {"inherited home, Userprofile and Kiv_Home",
       {{"home", "C:\\old"}, {"Userprofile", "C:\\old"}, {"Kiv_Home", "C:\\old\\.kiv"}},
       "C:\\h",
       {},
       {"HOME=C:\\h", "USERPROFILE=C:\\h", "KIV_HOME=C:\\h\\.kiv"}},
      {"a home ending in a backslash gives one separator",
       {},
       "C:\\h\\",
       {},
       {"HOME=C:\\h\\", "USERPROFILE=C:\\h\\", "KIV_HOME=C:\\h\\.kiv"}},
      {"an extra kiv_home wins over the test's and the inherited one",
       {{"KIV_HOME", "C:\\old"}},
       "C:\\h",
       {{"kiv_home", "D:\\elsewhere"}},
       {"HOME=C:\\h", "USERPROFILE=C:\\h", "kiv_home=D:\\elsewhere"}},
      {"non-ASCII home",
       {},
       "C:\\caf\xC3\xA9",
       {},
       {"HOME=C:\\caf\xC3\xA9", "USERPROFILE=C:\\caf\xC3\xA9", "KIV_HOME=C:\\caf\xC3\xA9\\.kiv"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The variables last until the end of the pass: they are set before the child starts, and gone
    // before the next case.
    std::vector<std::unique_ptr<selftest::ScopedEnv>> inherited;
    for (const auto& [name, value] : c.inherited)
      inherited.push_back(std::make_unique<selftest::ScopedEnv>(name, value));
    // The path is built from wide text, because Windows would read a narrow string in the active
    // code page and could garble the non-ASCII home.
    const std::string listing =
        run_to_end(probe::spawn_parley(std::filesystem::path(selftest::windows::wide(c.home)), {"env"}, c.extra));
    const char* names[] = {"HOME", "USERPROFILE", "KIV_HOME"};
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(entries_named(listing, names[i]), std::vector<std::string>{c.expected[i]}) << listing;
    }
  }
}

TEST(Launcher, ArgumentsWithQuotesBackslashesAndSpacesArriveUnchanged) {
  // Windows hands a process one command line, not a list, so each word must survive being quoted
  // and split again. An empty word needs quotes to exist at all, and backslashes count as escapes
  // only before a quote: two backslashes and a quote have to be written as five backslashes and a
  // quote.
  const std::vector<std::string> words = {
      "poll", "two words", "", "a \"quoted\" word", "C:\\trailing\\", "\\\\\"", "caf\xC3\xA9 \xE6\x97\xA5",
  };
  std::vector<std::string> args = {"args"};
  args.insert(args.end(), words.begin(), words.end());
  auto child = probe::spawn_parley("C:\\h", args, {});
  // Asked before the child is moved into run_to_end below.
  EXPECT_EQ(child.stdin_pipe(), nullptr);
  std::string expected;
  for (const auto& word : words) expected += word + "\n";
  EXPECT_EQ(run_to_end(std::move(child)), expected);
}

TEST(Launcher, ParleyPathIsTheBuildSettingReadAsUTF8) {
  selftest::ScopedParleyPath path("C:\\caf\xC3\xA9 tools\\parley.exe");
  // The two UTF-8 bytes C3 A9 must become the one UTF-16 unit 00E9, not two characters.
  EXPECT_EQ(probe::parley_path().native(), L"C:\\caf\u00E9 tools\\parley.exe");
}

TEST(Launcher, AFailedStartFailsTheTestWithItsDescription) {
  struct Case {
    const char* what;
    std::string path;
    std::vector<std::string> args;
    probe::EnvironmentPairs extra;
    std::string message;  // how the message ends
  };
  // The first message is only an ending, the other two are whole; ends_with accepts both.
  const Case cases[] = {
      // Windows and Wine word it differently: the code and the kind decide.
      {"no executable", "C:\\nonexistent\\parley.exe", {}, {}, "(os error 3, kind NotFound)"},
      {"NUL in an argument",
       CHILD_TOOL_PATH,
       {"a\0b"s},
       {},
       "spawn failed: argument holds a NUL byte (kind InvalidInput)"},
      {"NUL in a value",
       CHILD_TOOL_PATH,
       {},
       {{"A", "v\0w"s}},
       "spawn failed: environment value holds a NUL byte (kind InvalidInput)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    selftest::ScopedParleyPath path(c.path);
    const auto raised = selftest::run_capturing([&] { probe::spawn_parley("C:\\h", c.args, c.extra); });
    EXPECT_TRUE(raised.failed);
    EXPECT_TRUE(raised.message.starts_with("spawn failed: ")) << raised.message;
    EXPECT_TRUE(raised.message.ends_with(c.message)) << raised.message;
    EXPECT_NE(raised.report.find(raised.message), std::string::npos);
  }
}

TEST(Launcher, ReleasingTheHandleLeavesTheChildRunning) {
  std::uint32_t pid = 0;
  {
    auto child = probe::spawn_parley("C:\\h", {"sleep", "60000"}, {});
    pid = child.pid();
  }
  // Looked up by number after the handle is gone, so what is found does not depend on the
  // launcher's object. The assertion is fatal because the calls below need a process.
  const selftest::windows::ProcessById released(pid);
  ASSERT_TRUE(released.found());
  // A wait of zero asks only whether the process has ended by now.
  EXPECT_FALSE(released.ended_within(0));
  // Nothing else here ends the child, which would otherwise sleep on after the test.
  released.terminate();
}

}  // namespace
