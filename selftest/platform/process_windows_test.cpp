#include "platform/process.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "process_support.hpp"
#include "support/scoped_env.hpp"
#include "support/windows.hpp"

// The process layer's behaviour that exists on Windows alone: names compared
// without regard to letter case, the handle list, text that must be UTF-8,
// and the job that ends every child with this process.

namespace {

using platform::ErrorKind;
using platform::StreamMode;
using selftest::finish;
using selftest::run;
using selftest::tool;

std::string lower(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The child's entries whose name is `name` in any letter case.
std::vector<std::string> entries_named(const std::string& listing, const std::string& name) {
  std::vector<std::string> found;
  std::size_t at = 0;
  while (at < listing.size()) {
    const std::size_t end = listing.find('\n', at);
    const std::string entry = listing.substr(at, end - at);
    at = end == std::string::npos ? listing.size() : end + 1;
    if (lower(entry.substr(0, entry.find('=', 1))) == lower(name)) found.push_back(entry);
  }
  return found;
}

TEST(ProcessEnvironment, ANameSetReplacesTheEntryOfThatNameInAnyLetterCase) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* what;
    Pairs inherited;  // set in this process first
    Pairs sets;
    std::vector<std::string> expected;  // the one entry the child sees, per name
  };
  const Case cases[] = {
      {"inherited home", {{"home", "C:\\old"}}, {{"HOME", "C:\\new"}}, {"HOME=C:\\new"}},
      {"inherited Kiv_Home", {{"Kiv_Home", "C:\\old"}}, {{"KIV_HOME", "C:\\new\\.kiv"}}, {"KIV_HOME=C:\\new\\.kiv"}},
      {"inherited USERPROFILE", {}, {{"USERPROFILE", "C:\\new"}}, {"USERPROFILE=C:\\new"}},
      {"two sets of one name", {}, {{"Tandem_Extra", "1"}, {"TANDEM_EXTRA", "2"}}, {"TANDEM_EXTRA=2"}},
      {"inherited and untouched", {{"Tandem_Kept", "yes"}}, {}, {"Tandem_Kept=yes"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::unique_ptr<selftest::ScopedEnv>> inherited;
    for (const auto& [name, value] : c.inherited)
      inherited.push_back(std::make_unique<selftest::ScopedEnv>(name, value));
    auto command = tool({"env"});
    for (const auto& [name, value] : c.sets) command.env(name, value);
    const auto listing = run(command).out;
    for (const auto& expected : c.expected) {
      const std::string name = expected.substr(0, expected.find('='));
      EXPECT_EQ(entries_named(listing, name), std::vector<std::string>{expected});
    }
  }
}

TEST(ProcessStreams, OnlyTheThreeStandardHandlesAreInherited) {
  // An inheritable pipe of ours: a child that inherited its write end could
  // write into it, and would hold our read end's end of output back.
  struct Case {
    const char* what;
    StreamMode in, out, err;
  };
  const Case cases[] = {
      {"piped", StreamMode::Piped, StreamMode::Piped, StreamMode::Piped},
      {"inherited and empty", StreamMode::Empty, StreamMode::Piped, StreamMode::Inherited},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    ASSERT_TRUE(::CreatePipe(&read_end, &write_end, &inheritable, 0));
    platform::UniqueFd ours(read_end);
    platform::UniqueFd theirs(write_end);

    const auto value = std::to_string(reinterpret_cast<std::uintptr_t>(write_end));
    auto child = tool({"write-handle", value, "leak"}).stdin_mode(c.in).stdout_mode(c.out).stderr_mode(c.err).spawn();
    ASSERT_TRUE(child) << child.error().description();
    finish(*child);
    theirs.reset();

    char buffer[16];
    auto got = platform::read_some(ours, buffer);
    ASSERT_TRUE(got) << got.error().description();
    EXPECT_EQ(*got, 0u) << "the child wrote through our handle";
  }
}

TEST(ProcessStart, TextThatIsNotUtf8IsRefused) {
  auto argument = tool({"args", "a\xFF"}).spawn_for_output();
  ASSERT_FALSE(argument);
  EXPECT_EQ(argument.error().kind(), ErrorKind::InvalidInput);

  auto value = tool({"env"}).env("NAME", "\xC0\xAF").spawn_for_output();
  ASSERT_FALSE(value);
  EXPECT_EQ(value.error().kind(), ErrorKind::InvalidInput);
}

TEST(ProcessStart, ForwardSlashesInTheProgramPathAreWindowsSeparators) {
  auto program = selftest::kTool;
  const auto done = run(platform::Command(program.generic_string()).arg("args").arg("x"));
  EXPECT_EQ(done.out, "x\n");
}

TEST(ProcessJob, AChildEndsWithTheProcessThatStartedIt) {
  // The middle process starts a sleeper in its own job; however the middle
  // one ends, the sleeper must not outlive it.
  struct Case {
    const char* what;
    bool terminate;
  };
  const Case cases[] = {{"terminated", true}, {"exited", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto middle = tool({"spawn-sleeper"}).stdin_mode(StreamMode::Piped).stdout_mode(StreamMode::Piped).spawn();
    ASSERT_TRUE(middle) << middle.error().description();
    auto out = middle->take_stdout();
    std::string said;
    char buffer[64];
    while (said.find('\n') == std::string::npos) {
      auto got = platform::read_some(*out, buffer);
      ASSERT_TRUE(got && *got > 0) << "no process id from the middle process";
      said.append(buffer, *got);
    }
    const auto sleeper = static_cast<platform::ProcessId>(std::stoul(said));
    const selftest::windows::ProcessById watched(sleeper);
    ASSERT_TRUE(watched.found());
    EXPECT_FALSE(watched.ended_within(0));

    if (c.terminate) {
      ASSERT_TRUE(middle->kill());
    } else {
      middle->take_stdin();  // it exits at the end of its input
    }
    ASSERT_TRUE(middle->wait());
    EXPECT_TRUE(watched.ended_within(10'000)) << "the sleeper outlived its parent";
    if (!watched.ended_within(0)) watched.terminate();
  }
}

}  // namespace
